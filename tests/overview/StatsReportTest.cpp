/*
 * Feeds a fixed stream of messages and status lines into BusStatistics, takes a snapshot at 10 s,
 * and checks the two reports made from it: an aligned plain table and JSON. Address 21 sends a
 * ConfigAnswer carrying 0x10, and the report names it Termostat II, the later of the two sample
 * entries with that code.
 */
#include "OverviewFixtures.h"

#include "overview/BusStatistics.h"
#include "overview/StatsReport.h"

#include <gtest/gtest.h>

using namespace lumo;
using namespace lumo::overview;
using overview::fixtures::Bytes;
using overview::fixtures::message;

namespace {

constexpr std::int64_t kT0 = 1'700'000'000'000; // 2023-11-14 22:13:20.000 on the local scale

StatisticsSnapshot sampleSnapshot()
{
    BusStatistics stats;
    // addMessage gets t and kT0 + t. Ages and rates follow t, and the last-seen time shown is kT0
    // + t: the Byte at 2000 shows as 22:13:22.000.
    auto feed = [&stats](const Bytes& m, std::int64_t t) { stats.addMessage(m.data(), m.size(), t, kT0 + t); };
    for (int i = 0; i < 10; ++i)
        feed(message(bus::kindDouble, 0x21, {1, 0, 0, 0xAC, 0x41}), i * 1000);
    feed(message(bus::kindConfigAnswer, 0x21, {10, 0x10, 0x00}), 9500);
    feed(message(bus::kindWait, 0x21, {10}), 9600);
    feed(message(bus::kindByte, 0x05, {1, 1}), 2000);
    stats.addStatusLine("Buffer full", 3000);
    // The collision names place 05, and the count lands on address 05 in the reports.
    stats.addStatusLine("Kolize: Místo=05 Komu=FE Pocatek=00 Konec=03 Zprac=01", 3000);
    // Ages are measured from 10000: address 05, last heard at 2000, is 8.0 s old, and 21, last
    // heard at 9600, is 0.4 s old.
    return stats.snapshot(10000);
}

TEST(StatsReport, PlainTableIsAlignedByCharactersNotBytes)
{
    // Headers such as Zpráv and Stáří hold multi-byte UTF-8 letters, so padding must count
    // characters; counting bytes would shift the columns.
    const std::string text = formatStatsTable(sampleSnapshot(), fixtures::sampleTables());
    const std::string expected =
        "Adresa  Typ zařízení  Zpráv  Zpráv/s  Wait  Error  RepeatNA  Kolize  Vadné  Naposledy     Stáří  Podle druhu\n"
        "05                        1     0.10     0      0         0       1      0  22:13:22.000  8.0 s  Byte 1\n"
        "21      Termostat II     12     1.11     1      0         0       0      0  22:13:29.600  0.4 s  Double 10, ConfigAnswer 1, Wait 1\n"
        "Zatížení linky 0.3 % (1 s), 0.2 % (10 s) · 18 B/s · zpráv 13 · Buffer full 1 · Kolize 1\n";
    EXPECT_EQ(text, expected);
}

TEST(StatsReport, JsonNamesEveryDeviceAndTheLoad)
{
    const std::string json = formatStatsJson(sampleSnapshot(), fixtures::sampleTables());
    for (const char* part : {
             "\"seconds\": 10.000",
             "{\"address\": \"05\", \"deviceType\": null, \"deviceTypeCode\": null, \"messages\": 1, "
             "\"byKind\": {\"Byte\": 1}, \"wait\": 0, \"error\": 0, \"repeatNA\": 0, \"collisions\": 1, "
             "\"damaged\": 0, \"ratePerSecond\": 0.101, \"lastSeen\": \"2023-11-14 22:13:22.000\", "
             "\"ageSeconds\": 8.000}",
             "{\"address\": \"21\", \"deviceType\": \"Termostat II\", \"deviceTypeCode\": 16, \"messages\": 12, "
             "\"byKind\": {\"ConfigAnswer\": 1, \"Wait\": 1, \"Double\": 10}, \"wait\": 1",
             "\"ratePerSecond\": 1.111",
             // 16 bytes in the last 0.9 s; 123 bytes in the last 9.9 s (the first Double
             // is older than the oldest bucket).
             "\"load\": {\"percent1s\": 0.31, \"percent10s\": 0.22, \"bytesPerSecond1s\": 17.8,",
             "\"messages\": 13, \"bytes\": 134, \"bufferFull\": 1, \"collisions\": 1,",
         })
        EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;

    // Texts from the tables are escaped.
    base::NameTables tables;
    tables.devTypes = {{0x0010, "Tam \"a\" zpět\\\x01"}};
    EXPECT_NE(formatStatsJson(sampleSnapshot(), tables).find("\"Tam \\\"a\\\" zpět\\\\\\u0001\""),
              std::string::npos);

    // With no messages at all the devices key is still written, as an empty array.
    const std::string empty = formatStatsJson(BusStatistics().snapshot(0), tables);
    EXPECT_NE(empty.find("\"devices\": [],"), std::string::npos) << empty;
}

} // namespace
