#include "log/LogSearch.h"
#include "log/RunCutter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lumo::log;

namespace {

void append(LogDocument& d, const char* line) { d.writeLine(RunCutter().cut(line)); }

// "line:column" of every match.
std::vector<std::string> found(const LogSearch& s)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.count(); ++i)
        out.push_back(std::to_string(s.match(i).line) + ":" + std::to_string(s.match(i).column));
    return out;
}

} // namespace

TEST(LogSearch, FoldsLettersWithoutChangingLengths)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Komu=FE", "komu=fe"},
        {"DÉLKA Délka", "délka délka"},
        {"ČŘŠŽŤĎŇĚŮÚÝÁÍ", "čřšžťďňěůúýáí"},
        {"ĹĽŁ ŹŻ", "ĺľł źż"}, // the runs where odd code points are upper case
        {"× ß ÿ", "× ß ÿ"},   // no case, or no upper case of the same length
        {"\xC3", "\xC3"},     // cut sequence: copied
        {"\xE2\x89\xA0 \xF0\x9F\x98\x80", "\xE2\x89\xA0 \xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        const std::string folded = foldCase(c.in);
        EXPECT_EQ(folded, c.out) << c.in;
        EXPECT_EQ(folded.size(), std::string(c.in).size()) << c.in;
    }
}

TEST(LogSearch, FindsEveryMatchWithOrWithoutCase)
{
    LogDocument d;
    append(d, "Config Komu=FE Odkud=01 Delka=07 UID=00 StopConfig CRC=5A");
    append(d, "Reset");
    append(d, "Byte Komu=30 Odkud=21 Delka=08 UID=00 ID=01 Value=01 CRC=7F");

    LogSearch s;
    s.setPattern("config", false);
    s.update(d);
    EXPECT_EQ(found(s), (std::vector<std::string>{"0:0", "0:44"}));
    s.setPattern("config", true);
    s.update(d);
    EXPECT_TRUE(found(s).empty());
    s.setPattern("=0", true);
    s.update(d);
    EXPECT_EQ(found(s), (std::vector<std::string>{"0:20", "0:29", "0:36", "2:27", "2:34", "2:40", "2:49"}));
    append(d, "Kolize: Data=AAAAA");
    s.setPattern("aa", false); // matches do not overlap
    s.update(d);
    EXPECT_EQ(found(s), (std::vector<std::string>{"3:13", "3:15"}));
    s.setPattern("", false);
    s.update(d);
    EXPECT_EQ(s.count(), 0u);
}

TEST(LogSearch, FollowsAGrowingAndEditedLog)
{
    LogDocument d;
    LogSearch s;
    s.setPattern("reset", false);
    append(d, "Reset");
    s.update(d);
    EXPECT_EQ(s.count(), 1u);
    append(d, "Kolize: Místo=21");
    append(d, "Reset");
    s.update(d);
    EXPECT_EQ(found(s), (std::vector<std::string>{"0:0", "2:0"}));

    // Text typed into the line under construction counts, and is searched again as it
    // changes.
    d.insertText(d.endPos(), "RES");
    s.update(d);
    EXPECT_EQ(s.count(), 2u);
    d.insertText(d.endPos(), "ET");
    s.update(d);
    EXPECT_EQ(found(s), (std::vector<std::string>{"0:0", "2:0", "3:0"}));

    // An edit of an older line, and a clear followed by as many new lines as before.
    d.removeText({0, 0}, {0, 1});
    s.update(d);
    EXPECT_EQ(found(s), (std::vector<std::string>{"2:0", "3:0"}));
    d.clearLog();
    for (int i = 0; i < 4; ++i)
        append(d, "Kolize: Místo=21");
    s.update(d);
    EXPECT_EQ(s.count(), 0u);
}

TEST(LogSearch, NextAndPreviousWrapRound)
{
    LogDocument d;
    for (const char* line : {"Reset", "Wait", "Reset Reset", "Wait"})
        append(d, line);
    LogSearch s;
    s.setPattern("Reset", true);
    s.update(d);
    ASSERT_EQ(s.count(), 3u);
    struct Case {
        TextPos from;
        bool forward;
        std::size_t expected;
    } cases[] = {
        {{0, 0}, true, 0},  {{0, 1}, true, 1},  {{2, 5}, true, 2},  {{3, 0}, true, 0},
        {{0, 0}, false, 2}, {{2, 0}, false, 0}, {{2, 6}, false, 1}, {{4, 0}, false, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s.next(c.from, c.forward), c.expected) << c.from.line << ":" << c.from.column << " " << c.forward;
    EXPECT_EQ(s.at({2, 6}), 2u);
    EXPECT_FALSE(s.at({2, 5}));
    EXPECT_EQ(s.inLine(2), (std::pair<std::size_t, std::size_t>{1, 3}));
    EXPECT_EQ(s.inLine(1), (std::pair<std::size_t, std::size_t>{1, 1}));

    s.setPattern("Kolize", true);
    s.update(d);
    EXPECT_FALSE(s.next({0, 0}, true));
}

TEST(LogSearch, MatchesMoveWithTheirLinesAcrossDrops)
{
    // Updated now and then while the log drops its oldest lines, the matches must be
    // those of a search of the whole document as it is, the note included.
    for (const char* pattern : {"=7", "vypuštěn", "Byte"}) {
        SCOPED_TRACE(pattern);
        LogDocument d;
        d.setMaxLines(48);
        LogSearch s;
        s.setPattern(pattern, false);
        for (int i = 0; i < 400; ++i) {
            append(d, ("Byte n=" + std::to_string(i)).c_str());
            if (i % 7 == 0 || i % 11 == 0) {
                s.update(d);
                LogSearch fresh;
                fresh.setPattern(pattern, false);
                fresh.update(d);
                ASSERT_EQ(found(s), found(fresh)) << "after line " << i;
            }
        }
        EXPECT_GT(d.droppedLines(), 300u);
    }
}
