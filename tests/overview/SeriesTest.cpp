/*
 * Tests the path from a raw bus message to a plotted number. bus::numericValue decides which
 * messages carry a value and reads it, and log::renderMessageLine must show the same number for
 * the same bytes. SeriesStore.add keeps a point only for an intact message with a finite value. It
 * groups points by sender, kind and ID into series, in order of first appearance, and drops the
 * oldest past its limit. parseSeriesSpec and formatSeriesSpec read and write the text naming a
 * series, and writeSeriesCsv merges chosen series into one time-ordered CSV.
 */
#include "OverviewFixtures.h"

#include "base/FileError.h"
#include "base/HexText.h"
#include "bus/MessageValues.h"
#include "log/MessageRenderer.h"
#include "overview/SeriesCsv.h"
#include "overview/SeriesKey.h"
#include "overview/SeriesStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

using namespace lumo;
using namespace lumo::overview;
using overview::fixtures::Bytes;
using overview::fixtures::doubleMessage;
using overview::fixtures::message;

namespace {

// Times are milliseconds, and every point time in these tests is this plus an offset.
constexpr std::int64_t kT0 = 1'700'000'000'000; // 2023-11-14 22:13:20.000 on the local scale

// Which messages carry a value, which one, and that the log reads the same number.
TEST(SeriesExtraction, ValuesAreReadWhereTheLogReadsThem)
{
    // With these tables only Extended entries 1 to 3 (value types 3, 11 and 13) yield a number;
    // entries 0, 4 and 5 and any EID past the table do not.
    const base::NameTables tables = fixtures::sampleTables();
    struct Case {
        const char* what;
        Bytes m;
        bool hasValue;
        std::uint8_t kind;
        std::uint16_t id;
        double value;
        // A fragment rather than the whole line, so the log's other fields do not matter to the
        // case.
        const char* logShows; // part of the log's line for the same message
    };
    // Extended parameters are the EID low byte, then its high byte, then the value low byte first.
    // For example, {2, 0, 0, 0, 0xAC, 0x41} is EID 2 holding the single 0x41AC0000, which is 21.5.
    // Long {5, 4, 3, 2, 1} is ID 5 with 0x01020304.
    const std::vector<Case> cases = {
        {"Byte", message(bus::kindByte, 0x21, {0x07, 0xC8}), true, bus::kindByte, 7, 200, "ByteID=07 Value=C8"},
        {"Double", doubleMessage(0x21, 1, 21.5f), true, bus::kindDouble, 1, 21.5, "ID=01 Value=21.500"},
        {"negative Double", doubleMessage(0x21, 2, -0.125f), true, bus::kindDouble, 2, -0.125, "Value=-0.125"},
        {"Long, low byte first", message(bus::kindLong, 0x21, {5, 4, 3, 2, 1}), true, bus::kindLong, 5, 0x01020304,
         "ID=05 Value=01020304"},
        {"Long is unsigned", message(bus::kindLong, 0x21, {6, 0xFF, 0xFF, 0xFF, 0xFF}), true, bus::kindLong, 6,
         4294967295.0, "Value=FFFFFFFF"},
        {"Extended type 3", message(bus::kindExtended, 0x40, {1, 0, 0x64}), true, bus::kindExtended, 1, 100,
         "EID=Jas Procenta=64"},
        {"Extended type 11", message(bus::kindExtended, 0x40, {2, 0, 0, 0, 0xAC, 0x41}), true, bus::kindExtended, 2,
         21.5, "EID=Teplota °C=21.500"},
        {"Extended type 13", message(bus::kindExtended, 0x40, {3, 0, 0x10, 0, 0, 0}), true, bus::kindExtended, 3, 16,
         "EID=Citac Value=00000010"},
        {"Extended array", message(bus::kindExtended, 0x40, {4, 0, 2, 1, 2}), false, 0, 0, 0, "EID=Pole"},
        {"Extended without value", message(bus::kindExtended, 0x40, {5, 0, 1, 2, 3, 4}), false, 0, 0, 0, "EID=Jine"},
        {"Extended EID 0", message(bus::kindExtended, 0x40, {0, 0, 1}), false, 0, 0, 0, "EID=0000"},
        {"Extended beyond the table", message(bus::kindExtended, 0x40, {6, 0, 1}), false, 0, 0, 0, "EID=0006"},
        {"Extended high EID byte", message(bus::kindExtended, 0x40, {1, 1, 1}), false, 0, 0, 0, "EID=0101"},
        // The log reads on into the check byte here; a plot takes no value from it.
        {"Double one byte short", message(bus::kindDouble, 0x21, {1, 0, 0, 0xAC}), false, 0, 0, 0, "ID=01 Value="},
        {"Byte without value", message(bus::kindByte, 0x21, {7}), false, 0, 0, 0, "ByteID=07 Value="},
        {"Accept", message(bus::kindAccept, 0x21, {1, 2}), false, 0, 0, 0, "Type=01"},
        {"Answer with a Double", message(bus::kindAnswer, 0x21, {11, 0, 0, 0xAC, 0x41}), false, 0, 0, 0, "Double"},
    };
    // The log fragment is checked even when there is no value, so a message the plot ignores is
    // still shown to be read by the log.
    for (const Case& c : cases) {
        const auto v = bus::numericValue(c.m.data(), c.m.size(), tables);
        ASSERT_EQ(v.has_value(), c.hasValue) << c.what;
        const std::string line = log::renderMessageLine(c.m.data(), c.m.size(), tables);
        EXPECT_NE(line.find(c.logShows), std::string::npos) << c.what << ": " << line;
        if (!v)
            continue;
        EXPECT_EQ(v->kind, c.kind) << c.what;
        EXPECT_EQ(v->id, c.id) << c.what;
        // Exact equality holds because every expected value, 21.5, -0.125 and 4294967295 among
        // them, converts to double without rounding.
        EXPECT_EQ(v->value(), c.value) << c.what;
    }
    // Without tables no Extended message is a number.
    const Bytes ext = message(bus::kindExtended, 0x40, {2, 0, 0, 0, 0xAC, 0x41});
    EXPECT_FALSE(bus::numericValue(ext.data(), ext.size(), base::NameTables{}));
}

TEST(SeriesStore, IntactMessagesWithFiniteValuesMakePoints)
{
    const base::NameTables tables = fixtures::sampleTables();
    SeriesStore store(tables);
    Bytes damaged = doubleMessage(0x21, 1, 99.0f);
    // Flipping the low bit of the check byte keeps the length right but makes the sum wrong.
    damaged.back() ^= 1;
    Bytes noCheckByte = doubleMessage(0x21, 1, 98.0f);
    // Without its check byte the message is one byte shorter than its length byte says.
    noCheckByte.pop_back();
    struct Step {
        Bytes m;
        bool point;
    };
    const std::vector<Step> steps = {
        {doubleMessage(0x21, 1, 20.0f), true},
        {damaged, false},
        {noCheckByte, false},
        {doubleMessage(0x21, 1, std::numeric_limits<float>::quiet_NaN()), false},
        {doubleMessage(0x21, 1, std::numeric_limits<float>::infinity()), false},
        {message(bus::kindByte, 0x40, {1, 1}), true},
        {doubleMessage(0x21, 2, 5.0f), true},
        {message(bus::kindWait, 0x21, {10}), false},
        {doubleMessage(0x21, 1, 20.5f), true},
        {message(bus::kindExtended, 0x40, {1, 0, 0x33}), true},
        {message(bus::kindByte, 0x41, {1, 1}), true}, // another sender, another series
    };
    std::int64_t t = kT0;
    // Each step is stamped 100 ms after the one before, so step n (counting from 1) gets kT0 +
    // 100n. The two kept 21:Double:01 points are steps 1 and 9, which is what the find below
    // expects.
    for (const Step& s : steps)
        EXPECT_EQ(store.add(s.m.data(), s.m.size(), t += 100), s.point);
    // There are five false steps but only four are counted as skipped: the damaged, short, NaN and
    // infinite Doubles. The Wait carries no value and is not counted.
    EXPECT_EQ(store.skipped(), 4u);

    // Series are listed in the order their first point arrived, not sorted. 21:Double:01 holds
    // both its points even though 21:Double:02 came between them.
    const std::vector<std::pair<const char*, std::vector<double>>> expected = {
        {"21:Double:01", {20.0, 20.5}}, {"40:Byte:01", {1}},  {"21:Double:02", {5}},
        {"40:Extended:0001", {0x33}},   {"41:Byte:01", {1}},
    };
    ASSERT_EQ(store.series().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Series& s = store.series()[i];
        EXPECT_EQ(formatSeriesSpec(s.key), expected[i].first);
        EXPECT_EQ(s.values, expected[i].second) << expected[i].first;
        EXPECT_EQ(s.timesMs.size(), s.values.size());
    }
    EXPECT_EQ(store.find(*parseSeriesSpec("21:Double:01"))->timesMs,
              (std::vector<std::int64_t>{kT0 + 100, kT0 + 900}));
    EXPECT_EQ(store.find(*parseSeriesSpec("21:Double:03")), nullptr);
}

TEST(SeriesStore, KeepsTheNewestPointsWithinItsLimit)
{
    const base::NameTables tables;
    // Limit of 10 points per series. The checks only require at most 10 kept, so the store may
    // trim in batches.
    SeriesStore store(tables, 10);
    for (int i = 0; i < 25; ++i) {
        const Bytes m = message(bus::kindByte, 0x21, {1, static_cast<std::uint8_t>(i)});
        store.add(m.data(), m.size(), kT0 + i);
    }
    const Series& s = store.series().at(0);
    EXPECT_LE(s.size(), 10u);
    EXPECT_EQ(s.added, 25u);
    // added counts every point ever taken and dropped every one discarded, so their difference
    // must equal what is held.
    EXPECT_EQ(s.added - s.dropped, s.size());
    EXPECT_EQ(s.values.back(), 24);
    EXPECT_EQ(s.values.front(), static_cast<double>(25 - s.size()));
    // Times are kT0 + i and values are i, so if 10 are kept and 15 dropped, the oldest kept point
    // is at kT0 + 15 with value 15.
    EXPECT_EQ(s.timesMs.front(), kT0 + static_cast<std::int64_t>(s.dropped));
}

TEST(SeriesSpec, ParsesAndWritesTheLogsSpelling)
{
    struct Case {
        const char* text;
        bool ok;
        const char* canonical;
    };
    // The canonical form writes the address, and a Byte, Double or Long ID, as two upper-case hex
    // digits, and an Extended ID as four. A short Extended ID is widened to 0003, while a
    // three-digit ID of the other kinds is refused.
    const std::vector<Case> cases = {
        {"21:Double:01", true, "21:Double:01"},
        {"40:Extended:0003", true, "40:Extended:0003"},
        {"fe:Byte:a", true, "FE:Byte:0A"},
        {"0:Long:FF", true, "00:Long:FF"},
        {"40:Extended:3", true, "40:Extended:0003"},
        {"40:Extended:FFFF", true, "40:Extended:FFFF"},
        {"21:Wait:01", false, ""},      // not a kind with a value
        {"21:double:01", false, ""},    // kind names are exact
        {"121:Double:01", false, ""},
        {"21:Double:001", false, ""},   // a one-byte ID
        {"21:Double:100", false, ""},
        {"21:Extended:10000", false, ""},
        {"21:Double", false, ""},
        {"21:Double:01:02", false, ""},
        {"21:Double:", false, ""},
        {":Double:01", false, ""},
        {"x1:Double:01", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto key = parseSeriesSpec(c.text, &error);
        ASSERT_EQ(key.has_value(), c.ok) << c.text;
        if (key) {
            EXPECT_EQ(formatSeriesSpec(*key), c.canonical);
            EXPECT_TRUE(error.empty());
        } else {
            // A failure's message must quote the text it could not read.
            EXPECT_NE(error.find(c.text), std::string::npos) << error;
        }
    }
    const base::NameTables tables = fixtures::sampleTables();
    // A title adds the Extended entry's value name from the tables, with the unit in brackets when
    // the description has one. An entry past the table, or a kind other than Extended, gives the
    // bare spec.
    EXPECT_EQ(seriesTitle(*parseSeriesSpec("40:Extended:0002"), tables), "40:Extended:0002 Teplota [°C]");
    EXPECT_EQ(seriesTitle(*parseSeriesSpec("40:Extended:0003"), tables), "40:Extended:0003 Citac");
    EXPECT_EQ(seriesTitle(*parseSeriesSpec("40:Extended:0009"), tables), "40:Extended:0009");
    EXPECT_EQ(seriesTitle(*parseSeriesSpec("21:Double:01"), tables), "21:Double:01");
}

TEST(SeriesCsv, MergesTheChosenSeriesInTimeOrder)
{
    const base::NameTables tables = fixtures::sampleTables();
    SeriesStore store(tables);
    // Offsets are relative to kT0, and the Byte at 500 is added after the Double at 1042, so the
    // output's order comes from the times, not from arrival.
    auto add = [&store](const Bytes& m, std::int64_t t) { store.add(m.data(), m.size(), kT0 + t); };
    add(doubleMessage(0x21, 1, 21.5f), 0);
    add(message(bus::kindLong, 0x22, {1, 0xFF, 0xFF, 0xFF, 0xFF}), 0);
    add(doubleMessage(0x21, 1, 0.1f), 1042);
    add(message(bus::kindByte, 0x23, {1, 200}), 500); // not chosen
    add(message(bus::kindLong, 0x22, {1, 7, 0, 0, 0}), 600);
    add(doubleMessage(0x21, 1, -3.0f), 61'000);

    // 30:Byte:01 has no points and adds no rows; 23:Byte:01 has points but is not asked for, so it
    // is left out.
    const std::vector<SeriesKey> keys = {*parseSeriesSpec("21:Double:01"), *parseSeriesSpec("22:Long:01"),
                                         *parseSeriesSpec("30:Byte:01")};
    std::ostringstream all;
    writeSeriesCsv(all, store, keys);
    // The two points at offset 0 come out with 21:Double:01 first. The Long prints as a whole
    // number, and the float 0.1f is written as 0.1, not as its longer double expansion.
    EXPECT_EQ(all.str(), "čas,řada,hodnota\n"
                         "2023-11-14 22:13:20.000,21:Double:01,21.5\n"
                         "2023-11-14 22:13:20.000,22:Long:01,4294967295\n"
                         "2023-11-14 22:13:20.600,22:Long:01,7\n"
                         "2023-11-14 22:13:21.042,21:Double:01,0.1\n"
                         "2023-11-14 22:14:21.000,21:Double:01,-3\n");

    std::ostringstream part;
    // Both bounds are inclusive: the points exactly at kT0 + 600 and kT0 + 1042 are written, the
    // ones at 0 and 61 s are not.
    writeSeriesCsv(part, store, keys, kT0 + 600, kT0 + 1042);
    EXPECT_EQ(part.str(), "čas,řada,hodnota\n"
                          "2023-11-14 22:13:20.600,22:Long:01,7\n"
                          "2023-11-14 22:13:21.042,21:Double:01,0.1\n");

    // A path in a folder that does not exist makes saving throw base::FileError.
    EXPECT_THROW(saveSeriesCsv("/nonexistent-folder/x.csv", store, keys), base::FileError);
}

} // namespace
