/*
 * Drives a LogWriter that feeds two LogDocuments, the main log and a filtered view, from
 * hex-written bus messages and plain lines, under a virtual clock so time deltas are exact.
 * lineFlags reports which documents a line goes to in live or rebuild mode, live appends follow
 * it, and rebuildFiltered refills the view from the log. The last test writes a cut line through
 * TerminalLogSink to a stream, plain or with escape codes.
 */
#include "base/Clock.h"
#include "base/HexText.h"
#include "base/NameTables.h"
#include "log/LogDocument.h"
#include "log/LogWriter.h"
#include "log/TerminalLogSink.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace lumo;
using namespace lumo::log;

namespace {

// Each test builds its own writer with both sinks attached before any line is written; message()
// passes kNoHwDelta, and the time lines checked here show SWDelta.
struct Fixture {
    base::VirtualClock clock;
    base::NameTables tables;
    LogDocument log, filtered;
    LogWriter writer{clock, tables};
    Fixture()
    {
        writer.setLogSink(&log);
        writer.setFilteredSink(&filtered);
    }
    void message(const char* hex)
    {
        const auto b = base::parseHexBytes(hex).value();
        writer.LogBusMessage(b.data(), b.size(), kNoHwDelta);
    }
};

std::vector<std::string> lines(const LogDocument& d)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < d.lineCount(); ++i)
        out.emplace_back(d.lineText(i));
    return out;
}

using Lines = std::vector<std::string>;

} // namespace

TEST(LogWriter, LineFlags)
{
    Fixture f;
    struct Case {
        bool filterOn;
        const char* filter;
        AppendMode mode;
        const char* text;
        LineFlags flags;
    };
    // In every Live case lfLog is set, and lfFiltered is added only when the filter is on and the
    // text contains the filter text exactly. The Rebuild cases get no lfLog and get lfFiltered on
    // a match even with the filter off, as the seventh case shows.
    const Case cases[] = {
        {false, "Komu=05", AppendMode::Live, "Config Komu=05", lfLog},
        {true, "Komu=05", AppendMode::Live, "Config Komu=05", lfLog | lfFiltered},
        {true, "Komu=05", AppendMode::Live, "Config Komu=06", lfLog},
        {true, "komu=05", AppendMode::Live, "Config Komu=05", lfLog}, // case-sensitive
        {true, "", AppendMode::Live, "Config Komu=05", lfLog},        // empty filter matches nothing
        {true, "Komu=05", AppendMode::Rebuild, "Config Komu=05", lfFiltered},
        {false, "Komu=05", AppendMode::Rebuild, "Config Komu=05", lfFiltered},
        {true, "Komu=05", AppendMode::Rebuild, "Config Komu=06", 0},
    };
    for (const auto& c : cases) {
        f.writer.setFilterEnabled(c.filterOn);
        f.writer.setFilterText(c.filter);
        EXPECT_EQ(f.writer.lineFlags(c.text, c.mode), c.flags) << c.text << " / " << c.filter;
    }
}

TEST(LogWriter, LiveLinesReachTheFilteredViewWhenTheyMatch)
{
    Fixture f;
    f.writer.renderer().setShowTimes(true);
    f.writer.setFilterEnabled(true);
    f.writer.setFilterText("Komu=05");
    // With times shown each message adds a time line and a message line, so two messages and the
    // empty line make five log lines; only the Komu=05 message matches, yet the empty appended
    // line reaches the filtered view as well.
    f.message("01 05 01 07 00 02 5A");
    f.message("01 06 01 07 00 02 5A");
    f.writer.AppendLogLine("");
    ASSERT_EQ(f.log.lineCount(), 5u);
    EXPECT_TRUE(f.log.lineText(0).starts_with("t="));
    EXPECT_EQ(lines(f.filtered), (Lines{"Config Komu=05 Odkud=01 Delka=07 UID=00 StopConfig CRC=5A ", ""}));

    // Hidden Accept: nothing at all, not even the time line.
    f.message("02 05 01 08 00 05 06 AA");
    EXPECT_EQ(f.log.lineCount(), 5u);

    // Clear empties the log only and restarts the software delta.
    f.clock.advanceUs(90'000);
    f.writer.clearLog();
    EXPECT_EQ(f.log.lineCount(), 0u);
    EXPECT_EQ(f.filtered.lineCount(), 2u);
    f.clock.advanceUs(4'000);
    // This message comes 4 ms after the clear, and the 90 ms before it are not added in.
    f.message("0A FE 01 07 00 C8 5A");
    EXPECT_TRUE(f.log.lineText(0).ends_with(" SWDelta=4"));
}

TEST(LogWriter, RebuildTakesEveryMatchingLineOfTheLog)
{
    Fixture f;
    f.writer.setFilterText("Config");
    f.message("01 FE 01 07 00 02 5A");
    f.writer.AppendLogLine("Reset");
    f.message("07 FE 01 07 00 07 5A");
    f.message("01 FE 01 07 00 09 5A");
    f.writer.AppendLogLine("t=1.1. 0:00:00.000 SWDelta=0 Config");
    EXPECT_EQ(f.filtered.lineCount(), 0u); // filter off: live lines do not reach it

    // Stale content put into the view first shows that rebuildFiltered replaces the view instead
    // of appending to it.
    f.filtered.writeLine(RunCutter().cut("old content"));
    f.writer.setFilterEnabled(true);
    // Only log lines containing "Config" come back: the three message lines, ConfigAnswer
    // included, and the time-like text line, but not "Reset".
    f.writer.rebuildFiltered(f.log);
    EXPECT_EQ(lines(f.filtered), (Lines{"Config Komu=FE Odkud=01 Delka=07 UID=00 StopConfig CRC=5A ",
                                        "ConfigAnswer Komu=FE Odkud=01 Delka=07 UID=00 OK CRC=5A ",
                                        "Config Komu=FE Odkud=01 Delka=07 UID=00 GetID CRC=5A ",
                                        "t=1.1. 0:00:00.000 SWDelta=0 Config", ""}));
    // The rebuilt lines are coloured again from their shown text.
    EXPECT_EQ(LogDocument::attrOf(f.filtered.lineEntries(3)[0]), Attr::Time);
    EXPECT_EQ(f.filtered.lastAttribute(), Attr::Time);

    // An empty filter text rebuilds an empty view.
    f.writer.setFilterText("");
    f.writer.rebuildFiltered(f.log);
    EXPECT_EQ(f.filtered.lineCount(), 0u);
}

TEST(TerminalLogSink, ColoursOrPlainText)
{
    // Plain output joins the cut runs as they are and ends with a newline; coloured output wraps
    // each run in its own escape sequence followed by a reset, checked here at the first two runs
    // and the last.
    RunCutter cutter;
    const CutLine line = cutter.cut("Wait Komu=FE Odkud=01 Delka=07 UID=00 Time=200ms CRC=5A");
    std::ostringstream plain, coloured;
    TerminalLogSink(plain, false).writeLine(line);
    TerminalLogSink(coloured, true).writeLine(line);
    EXPECT_EQ(plain.str(), "Wait Komu=FE Odkud=01 Delka=07 UID=00 Time=200ms CRC=5A \n");
    EXPECT_TRUE(coloured.str().starts_with("\x1b[1;91mWait \x1b[0m\x1b[1;94mKomu=FE \x1b[0m")) << coloured.str();
    EXPECT_TRUE(coloured.str().ends_with("\x1b[1;32mCRC=5A \x1b[0m\n"));
}

