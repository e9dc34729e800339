#include "log/LogDocument.h"

#include <gtest/gtest.h>

using namespace lumo::log;

namespace {

// "end:Attr end:Attr" of a line.
std::string entries(const LogDocument& d, std::size_t line)
{
    std::string out;
    for (auto e : d.lineEntries(line)) {
        if (!out.empty())
            out += ' ';
        out += std::to_string(LogDocument::endOf(e)) + ":" + std::string(styleOf(LogDocument::attrOf(e)).name);
    }
    return out;
}

CutLine cutOf(std::initializer_list<std::pair<const char*, Attr>> runs)
{
    CutLine c;
    for (const auto& [t, a] : runs) {
        c.text += t;
        c.entries.push_back({static_cast<std::uint32_t>(c.text.size()), a});
    }
    return c;
}

} // namespace

TEST(LogDocument, AppendsRunsToWhateverTheLastLineHolds)
{
    LogDocument d;
    EXPECT_EQ(d.lineCount(), 0u);
    d.writeLine(cutOf({{"Reset", Attr::Status}}));
    ASSERT_EQ(d.lineCount(), 2u);
    EXPECT_EQ(d.lineText(0), "Reset");
    EXPECT_EQ(d.lineText(1), "");
    EXPECT_EQ(d.lastAttribute(), Attr::Status);

    // Text typed on the last line keeps the attribute of the run appended before it.
    d.insertText(d.endPos(), "ab");
    d.writeLine(cutOf({{"Wait ", Attr::Prikaz}, {"CRC=5A ", Attr::CRC}}));
    ASSERT_EQ(d.lineCount(), 3u);
    EXPECT_EQ(d.lineText(1), "abWait CRC=5A ");
    EXPECT_EQ(entries(d, 1), "2:fmtStatus 7:fmtPrikaz 14:fmtCRC");
    EXPECT_EQ(d.lastAttribute(), Attr::CRC);

    d.clearLog();
    EXPECT_EQ(d.lineCount(), 0u);
    EXPECT_EQ(d.lastAttribute(), Attr::Plain);
    // Typed text on a line without runs before the first append takes the plain attribute.
    d.insertText({}, "x");
    d.writeLine(cutOf({{"y", Attr::Data}}));
    EXPECT_EQ(entries(d, 0), "1:Plain 2:fmtData");
}

TEST(LogDocument, EditsMoveEntriesWithTheirText)
{
    LogDocument d;
    d.writeLine(cutOf({{"AAA ", Attr::Prikaz}, {"BBB ", Attr::ID}, {"CCC ", Attr::CRC}}));
    d.writeLine(cutOf({{"DDD ", Attr::Data}}));

    // Typing inside a run extends it.
    EXPECT_EQ(d.insertText({0, 5}, "xy"), (TextPos{0, 7}));
    EXPECT_EQ(d.lineText(0), "AAA BxyBB CCC ");
    EXPECT_EQ(entries(d, 0), "4:fmtPrikaz 10:fmtID 14:fmtCRC");

    // Enter splits the runs.
    EXPECT_EQ(d.insertText({0, 7}, "\n"), (TextPos{1, 0}));
    EXPECT_EQ(d.lineCount(), 4u);
    EXPECT_EQ(d.lineText(0), "AAA Bxy");
    EXPECT_EQ(entries(d, 0), "4:fmtPrikaz 7:fmtID");
    EXPECT_EQ(d.lineText(1), "BB CCC ");
    EXPECT_EQ(entries(d, 1), "3:fmtID 7:fmtCRC");

    // Deleting across lines joins them and their runs.
    d.removeText({0, 2}, {1, 1});
    EXPECT_EQ(d.lineText(0), "AAB CCC ");
    EXPECT_EQ(entries(d, 0), "2:fmtPrikaz 4:fmtID 8:fmtCRC");
    EXPECT_EQ(d.lineText(1), "DDD ");
    EXPECT_EQ(d.text({0, 1}, {1, 2}), "AB CCC \nDD");

    // A pasted block of lines.
    EXPECT_EQ(d.insertText({1, 4}, "p\nq\nr"), (TextPos{3, 1}));
    EXPECT_EQ(d.text({1, 0}, d.endPos()), "DDD p\nq\nr\n");

    // Removing everything leaves one empty line.
    d.removeText({}, d.endPos());
    EXPECT_EQ(d.lineCount(), 1u);
    EXPECT_EQ(d.lineText(0), "");
    EXPECT_TRUE(d.lineEntries(0).empty());
}

TEST(LogDocument, PositionsStayOnCharacterBoundaries)
{
    LogDocument d;
    d.insertText({}, "Délka");
    EXPECT_EQ(d.clamp({0, 2}), (TextPos{0, 1})); // inside "é"
    EXPECT_EQ(d.clamp({5, 99}), (TextPos{0, 6}));
    d.endLine();
    EXPECT_EQ(d.maxLineChars(), 5u);
}

TEST(LogDocument, ManyLinesStayIntactAcrossArenaChunksAndCompaction)
{
    LogDocument d;
    const std::string body(100, 'x');
    for (int i = 0; i < 30000; ++i)
        d.writeLine(cutOf({{"L", Attr::Prikaz}, {(std::to_string(i) + body).c_str(), Attr::Data}}));
    EXPECT_EQ(d.lineCount(), 30001u);
    EXPECT_EQ(d.lineText(12345), "L12345" + body);
    EXPECT_EQ(entries(d, 12345), "1:fmtPrikaz 106:fmtData");
    EXPECT_LT(d.memoryUsage() / 30000, 200u);
    // Rewriting lines many times leaves waste behind until the store compacts.
    for (int round = 0; round < 5; ++round)
        for (std::size_t i = 0; i < 30000; i += 2)
            d.insertText({i, 1}, "+");
    EXPECT_EQ(d.lineText(12344), "L+++++12344" + body);
    EXPECT_EQ(d.lineText(12345), "L12345" + body);
    EXPECT_EQ(entries(d, 12344), "6:fmtPrikaz 111:fmtData");
    EXPECT_LT(d.memoryUsage() / 30000, 500u);
}
