#include "capture/CapturePlayer.h"
#include "capture/CaptureRecorder.h"
#include "capture/EventClock.h"
#include "capture/WriterReceiveLog.h"

#include "base/Clock.h"
#include "base/HexText.h"
#include "base/NameTables.h"
#include "log/LogDocument.h"
#include "log/LogWriter.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace lumo::capture {
namespace {

namespace fs = std::filesystem;

// 2024-03-31 00:45 UTC: central European summer time begins at 01:00 UTC, when local
// time jumps from 02:00 to 03:00.
constexpr std::int64_t kStartUtcMs = 1711845900'000;
constexpr std::int64_t kSummerFromUtcMs = 1711846800'000;

// The virtual clock seen from Prague: local time one hour ahead of UTC, two in summer.
class PragueClock final : public base::Clock {
public:
    explicit PragueClock(base::VirtualClock& utc) : m_utc(utc) {}
    std::int64_t tickMs() override { return m_utc.tickMs(); }
    bool queryCounter(std::int64_t& v) override { return m_utc.queryCounter(v); }
    std::int64_t counterFrequency() override { return m_utc.counterFrequency(); }
    void sleepMs(std::int64_t ms) override { m_utc.sleepMs(ms); }
    void sleepUs(std::int64_t us) override { m_utc.sleepUs(us); }
    std::int64_t utcTimeUs() override { return m_utc.utcTimeUs(); }
    std::int64_t localMsFromUtcMs(std::int64_t utcMs) override
    {
        return utcMs + (utcMs >= kSummerFromUtcMs ? 2 : 1) * 3'600'000;
    }
    std::int64_t localTimeMs() override { return localMsFromUtcMs(utcTimeUs() / 1000); }

private:
    base::VirtualClock& m_utc;
};

// A log as the window or the monitor keeps it: a writer on a held clock, its lines in a
// document.
struct Log {
    explicit Log(base::Clock& zone, const base::NameTables& tables) : held(zone), writer(held, tables)
    {
        writer.setLogSink(&doc);
        writer.renderer().setShowTimes(true);
    }
    EventClock held;
    log::LogWriter writer;
    log::LogDocument doc;
    WriterReceiveLog receiveLog{writer};

    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        for (std::size_t i = 0; i + 1 < doc.lineCount(); ++i) {
            std::string line(doc.lineText(i));
            for (auto e : doc.lineEntries(i))
                line += " |" + std::to_string(log::LogDocument::endOf(e)) + ":" +
                        std::to_string(static_cast<int>(log::LogDocument::attrOf(e)));
            out.push_back(line);
        }
        return out;
    }
};

class CapturePlayerTest : public ::testing::Test {
protected:
    CapturePlayerTest()
    {
        path = fs::temp_directory_path() / ("lumo_player_" + std::to_string(::getpid()) + ".lumocap");
        utc.setLocalBaseMs(kStartUtcMs);
        tables.extendedTypes = {0, 3};
        tables.extendedDescriptions = {"", "Teplota;Stupne"};
    }
    ~CapturePlayerTest() override { fs::remove(path); }

    // Traffic as the receive loop hands it on, over the change to summer time: the same
    // messages many times with irregular gaps (sub-millisecond ones too), hardware times
    // (65535 = none), Accepts that "Potvrzení" hides, status lines.
    void traffic(link::ReceiveLog& log, int rounds)
    {
        const char* hex[] = {
            "01 FE 01 0B 00 03 10 00 01 7F 9E", "02 FE 01 08 00 03 01 0D", "0F FE 21 09 00 01 00 15 47",
            "0A 01 02 07 00 32 46",              "02 01 FE 08 00 03 01 0D", "05 FE 01 08 00 0B 41 5A",
        };
        const std::int32_t hw[] = {-1, 12, 65535, 0, -1, 40000};
        const std::int64_t gapsUs[] = {50'000, 3'700'123, 999, 250'000'000, 20'000, 5'400};
        for (int r = 0; r < rounds; ++r) {
            for (int i = 0; i < 6; ++i) {
                utc.advanceUs(gapsUs[(i + r) % 6]);
                const auto b = base::parseHexBytes(hex[i]).value();
                log.LogBusMessage(b.data(), b.size(), hw[(i + r) % 6]);
                log.ScrollToEnd();
            }
            utc.advanceUs(777);
            log.AppendLogLine(r % 2 ? "Buffer full" : "Kolize: Místo=01 Komu=02 Pocatek=03 Konec=04 Zprac=05");
        }
    }

    base::VirtualClock utc{0};
    PragueClock prague{utc};
    base::NameTables tables;
    fs::path path;
};

// What a capture shows when played back is what the log showed while it was recorded:
// every line, its colours, the time lines with their local times (across the change to
// summer time) and their software and hardware deltas.
TEST_F(CapturePlayerTest, PlayingBackShowsWhatTheLiveLogShowed)
{
    Log live(prague, tables);
    CaptureRecorder recorder(live.receiveLog, prague, &live.held);
    utc.advanceUs(1'234'567); // the log was opened a while before the recording started
    recorder.start(path.string(), &live.writer.renderer());
    traffic(recorder, 4);
    recorder.linkClosed("Chyba FTDI");
    ASSERT_EQ(recorder.stop(), "");

    Log played(prague, tables);
    utc.advanceUs(86'400'000'000); // opened a day later
    CapturePlayer player(played.receiveLog, played.held, &played.writer.renderer());
    std::vector<std::string> lost;
    WriterReceiveLog withLosses(played.writer, [&](std::string_view t) { lost.emplace_back(t); });
    CapturePlayer lossPlayer(withLosses, played.held, &played.writer.renderer());
    const CaptureLoad load = loadCapture(path.string(), lossPlayer);

    const auto liveLines = live.lines();
    ASSERT_EQ(liveLines.size(), 4u * (4 * 2 + 1)); // two of six messages a round are hidden Accepts
    EXPECT_EQ(played.lines(), liveLines);
    EXPECT_NE(liveLines[0].find("t=31.3. 1:"), std::string::npos) << liveLines[0];
    EXPECT_NE(liveLines.back().find("Buffer full"), std::string::npos);
    EXPECT_EQ(lost, std::vector<std::string>{"Chyba FTDI"});
    EXPECT_TRUE(load.isCapture);
    EXPECT_EQ(load.events, 4u * 7 + 1);
    EXPECT_EQ(load.linksLost, 1u);
    EXPECT_EQ(describeLoad(load), "");
}

// A capture larger than the log takes: its newest events, shown exactly as they are at
// the end of the whole capture played back (the software delta of the first one counts
// from the last message shown before it, which was left out).
TEST_F(CapturePlayerTest, ALargeCaptureLoadsItsNewestPart)
{
    {
        Log live(prague, tables);
        CaptureRecorder recorder(live.receiveLog, prague, &live.held);
        recorder.start(path.string(), &live.writer.renderer());
        traffic(recorder, 5);
        ASSERT_EQ(recorder.stop(), "");
    }
    Log whole(prague, tables);
    CapturePlayer all(whole.receiveLog, whole.held, &whole.writer.renderer());
    loadCapture(path.string(), all);
    const auto wholeLines = whole.lines();

    struct Case {
        std::uint64_t maxEvents;
        std::size_t lines; // of the whole log's end
    } cases[] = {
        {7, 9},   // one round: 4 messages with time lines, 2 hidden Accepts, a status line
        {8, 10},  // ... and the status line before it
        {10, 12}, // ... and a message, first of all a hidden Accept
        {11, 14}, // ... and a message before that
        {35, wholeLines.size()},
        {1000, wholeLines.size()},
    };
    for (const auto& c : cases) {
        Log part(prague, tables);
        CapturePlayer player(part.receiveLog, part.held, &part.writer.renderer());
        const CaptureLoad load = loadCapture(path.string(), player, c.maxEvents);
        const std::vector<std::string> tail(wholeLines.end() - static_cast<std::ptrdiff_t>(c.lines), wholeLines.end());
        EXPECT_EQ(part.lines(), tail) << c.maxEvents;
        EXPECT_EQ(load.events, std::min<std::uint64_t>(c.maxEvents, 35)) << c.maxEvents;
        EXPECT_EQ(load.leftOut, 35 - load.events) << c.maxEvents;
    }
    Log part(prague, tables);
    CapturePlayer player(part.receiveLog, part.held, &part.writer.renderer());
    EXPECT_EQ(describeLoad(loadCapture(path.string(), player, 8)),
              "Záznam má 35 událostí, výpis jich pojme 8; načteno je posledních 8.");
}

// Texts of the file reach the log and the terminal with control characters and bytes
// that are no UTF-8 as \xNN; Czech letters stay.
TEST_F(CapturePlayerTest, TextsOfTheFileAreShownEscaped)
{
    std::ofstream(path) << "lumo-capture 1 start=1.000000\n"
                           "1.000000 link Kolize \\x1B[31m Lu\\x92o\n"
                           "2.000000 lost Chyba \\xC5 příliš\n";
    Log log(prague, tables);
    std::vector<std::string> lost;
    WriterReceiveLog withLosses(log.writer, [&](std::string_view t) { lost.emplace_back(t); });
    CapturePlayer player(withLosses, log.held, &log.writer.renderer());
    EXPECT_EQ(loadCapture(path.string(), player).events, 2u);
    EXPECT_EQ(lost, std::vector<std::string>{"Chyba \\xC5 příliš"});
    const auto lines = log.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("Kolize \\x1B[31m Lu\\x92o", 0) == 0;
    })) << ::testing::PrintToString(lines);
}

TEST_F(CapturePlayerTest, SaysWhatWasSkipped)
{
    std::ofstream(path) << "lumo-capture 1 start=1.000000\n"
                           "1.000000 msg 01\n"
                           "oops\n"
                           "2.000000 msg 02\n"
                           "3.000000 msg 0";
    Log log(prague, tables);
    CapturePlayer player(log.receiveLog, log.held, &log.writer.renderer());
    const CaptureLoad load = loadCapture(path.string(), player);
    EXPECT_EQ(load.events, 2u);
    EXPECT_EQ(describeLoad(load), "Přeskočené řádky:\n"
                                  "řádek 3: neplatný čas, přeskočen\n"
                                  "Poslední řádek je neúplný (nahrávání bylo přerušeno); načteno je vše před ním.");
}

} // namespace
} // namespace lumo::capture
