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

TEST(LogDocument, LineEditsAcrossTableBlocksMatchAPlainModel)
{
    // Edits that add and remove whole lines move the line table's entries across the
    // borders of its blocks; the document must read as a plain list of lines edited alike.
    struct Case {
        const char* what;
        TextPos from, to; // removed first (when different)
        const char* inserted; // then inserted at from
    };
    const Case cases[] = {
        {"split one line into many", {31, 2}, {31, 2}, "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nm\nn\no\np\nq\nr\ns\nt\nu\nv\nw\nx\ny\nz\n0\n1\n2\n3\n4\n5\n6"},
        {"join lines of three blocks", {20, 1}, {90, 3}, ""},
        {"replace many lines by a few", {5, 0}, {150, 0}, "P\nQ"},
        {"remove up to the last line", {60, 4}, {199, 0}, ""},
        {"remove from the first line", {0, 0}, {70, 2}, "\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogDocument d;
        std::vector<std::string> model;
        for (int i = 0; i < 200; ++i) {
            model.push_back("line " + std::to_string(i));
            d.writeLine(cutOf({{model.back().c_str(), Attr::Data}}));
        }
        model.emplace_back();
        // The same edit on the model: remove [from, to), insert at from.
        std::string joined = model[c.from.line].substr(0, c.from.column) + c.inserted +
                             model[c.to.line].substr(c.to.column);
        model.erase(model.begin() + static_cast<long>(c.from.line), model.begin() + static_cast<long>(c.to.line) + 1);
        std::vector<std::string> parts;
        for (std::size_t start = 0;;) {
            const auto nl = joined.find('\n', start);
            parts.push_back(joined.substr(start, nl - start));
            if (nl == std::string::npos)
                break;
            start = nl + 1;
        }
        model.insert(model.begin() + static_cast<long>(c.from.line), parts.begin(), parts.end());

        if (c.from != c.to)
            d.removeText(c.from, c.to);
        d.insertText(c.from, c.inserted);
        ASSERT_EQ(d.lineCount(), model.size());
        for (std::size_t i = 0; i < model.size(); ++i)
            ASSERT_EQ(d.lineText(i), model[i]) << "line " << i;
    }
}

TEST(LogDocument, DroppedLinesNoteSaysHowManyAndWhere)
{
    struct Case {
        std::uint64_t count;
        const char* place;
        const char* note;
    };
    const Case cases[] = {
        {1, "", "… vypuštěn 1 starší řádek"},
        {3, "", "… vypuštěny 3 starší řádky"},
        {5, "", "… vypuštěno 5 starších řádků"},
        {1000, "", "… vypuštěno 1 000 starších řádků"},
        {1234567, "v záznamu zaznam-2026-12-16-080000.lumocap",
         "… vypuštěno 1 234 567 starších řádků (jsou v záznamu zaznam-2026-12-16-080000.lumocap)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LogDocument::droppedNote(c.count, c.place), c.note) << c.count;
}

TEST(LogDocument, CeilingDropsTheOldestLinesInBlocksBehindANote)
{
    LogDocument d;
    d.setMaxLines(64); // blocks of 4 lines
    d.setDroppedPlace("v záznamu a.lumocap");
    std::size_t written = 0;
    auto write = [&](std::size_t n) {
        for (std::size_t i = 0; i < n; ++i, ++written)
            d.writeLine(cutOf({{"Byte ", Attr::Prikaz}, {("n=" + std::to_string(written)).c_str(), Attr::Data}}));
    };
    write(63); // 63 lines and the one under construction: at the ceiling
    EXPECT_EQ(d.droppedLines(), 0u);
    EXPECT_EQ(d.lineText(0), "Byte n=0");

    write(1);
    EXPECT_EQ(d.droppedLines(), 4u);
    EXPECT_EQ(d.shift(), 3u); // four lines out, the note in
    ASSERT_EQ(d.lineCount(), 62u);
    EXPECT_EQ(d.lineText(0), "… vypuštěny 4 starší řádky (jsou v záznamu a.lumocap)");
    EXPECT_EQ(entries(d, 0), std::to_string(d.lineText(0).size()) + ":fmtStatus");
    EXPECT_EQ(d.lineText(1), "Byte n=4");
    EXPECT_EQ(d.lineText(60), "Byte n=63");

    // Later drops take the next block and rewrite the note; nothing else moves.
    d.setDroppedPlace("");
    write(1000);
    EXPECT_EQ(d.droppedLines() % 4, 0u);
    EXPECT_LE(d.lineCount(), 64u);
    const std::size_t n = d.lineCount();
    EXPECT_EQ(d.lineText(0), LogDocument::droppedNote(d.droppedLines(), ""));
    EXPECT_EQ(d.lineText(1), "Byte n=" + std::to_string(d.droppedLines()));
    EXPECT_EQ(d.lineText(n - 2), "Byte n=1063");
    EXPECT_EQ(d.droppedLines() + n - 2, written);

    // An edited note is an ordinary line: the next drop writes a note of its own.
    d.insertText({0, 0}, "x");
    const std::uint64_t before = d.droppedLines();
    write(64 - d.lineCount() + 1);
    EXPECT_EQ(d.droppedLines(), before + 4);
    EXPECT_EQ(d.lineText(0), LogDocument::droppedNote(d.droppedLines(), ""));

    d.clearLog();
    EXPECT_EQ(d.droppedLines(), 0u);
    EXPECT_EQ(d.shift(), 0u);
}

TEST(LogDocument, DroppedLinesGiveTheirMemoryBack)
{
    LogDocument d;
    d.setMaxLines(20000);
    const std::string body(100, 'x');
    for (int i = 0; i < 20000; ++i)
        d.writeLine(cutOf({{"L", Attr::Prikaz}, {body.c_str(), Attr::Data}}));
    const std::size_t full = d.memoryUsage();
    for (int i = 0; i < 200000; ++i)
        d.writeLine(cutOf({{"L", Attr::Prikaz}, {body.c_str(), Attr::Data}}));
    EXPECT_GT(d.droppedLines(), 180000u);
    EXPECT_LT(d.memoryUsage(), full + full / 16);
}
