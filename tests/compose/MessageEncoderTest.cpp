/*
 * Checks how the composer turns a message laid out in grid cells into its hex text and its good
 * flag. Each case goes through run, which picks the kind and any sub-command, types an Extended
 * entry into column 5, sets the remaining cells and encodes. The test then compares the composer's
 * text and good flag with the case. A field that cannot be encoded appears as ? markers in place
 * of its digits, and good turns false. Further tests cover the checksum column, the DEC() rewrite
 * of typed cells and the reading of decimal reals.
 */
#include "ComposeFixture.h"

#include "compose/MessageEncoder.h"
#include "compose/ValueSyntax.h"

#include <cmath>
#include <utility>

using namespace lumo;
using lumo::test::ComposeTest;

namespace {

// One encoding scenario: what labels a failure, kind is chosen first, and text and good are the
// expected message text and the expected composer.good.
struct Case {
    const char* what;
    const char* kind;
    const char* sub; // picked in column 5 first, when set
    // Column and text pairs, set in vector order. In an Extended case, column 5 is typed instead
    // of set.
    std::vector<std::pair<int, std::string>> cells;
    const char* text;
    bool good;
};

// Lays out the kind (and sub-command, or the extended entry typed into column 5), writes
// the other cells as they are and encodes.
void run(ComposeTest& t, const Case& c)
{
    t.kind(c.kind);
    if (c.sub)
        t.pick(5, c.sub);
    // An Extended entry is typed before any other cell is set, so the values of later columns go
    // in after the entry has been handled.
    const bool extended = std::string(c.kind) == "Extended";
    for (const auto& [column, text] : c.cells)
        if (extended && column == 5)
            t.type(5, text);
    for (const auto& [column, text] : c.cells)
        if (!(extended && column == 5))
            t.grid().setValue(column, text);
    // The text and good flag that the tests check are the ones this call leaves.
    t.composer.EncodeMessage(0);
}

// Columns 1 to 4 come out as 05 FE 0B 00 after the kind byte, with column 3's B shown as 0B.
const std::vector<std::pair<int, std::string>> kHeader{{1, "05"}, {2, "FE"}, {3, "B"}, {4, "0"}};

std::vector<std::pair<int, std::string>> header(std::vector<std::pair<int, std::string>> cells,
                                               const char* delka = "B")
{
    auto all = kHeader;
    // Index 2 is column 3. In these cases it holds the byte count of the whole message, for
    // example 0A for the ten bytes of 10 05 FE 0A 00 41686F6A 9F.
    all[2].second = delka;
    all.insert(all.end(), cells.begin(), cells.end());
    return all;
}

TEST_F(ComposeTest, EncodesEveryColumnFormWithItsByteOrder)
{
    // Long values and Extended longs go low byte first, so 1A2B3C4D becomes 4D3C2B1A. cfgID,
    // cfgRandChangeID, cfgWriteLumoVar and the Extended width go high byte first. Doubles go out
    // as IEEE singles, low byte first: 1.5 is 3FC00000, written 0000C03F. The cfgOpenFile mode
    // fills four bytes with zero padding, so r+ gives 722B0000, while rw+b fills all four and is
    // not good. File names end with a zero byte. ?(1F) in column 0 drops the kind byte and stays
    // good.
    const Case cases[] = {
        {"Config", "Config", nullptr, {}, "01 00 FE 07 00 09 0F", true},
        {"Long low byte first", "Long", nullptr, header({{5, "1"}, {6, "1A2B3C4D"}}), "0D 05 FE 0B 00 01 4D3C2B1A EA", true},
        {"Double", "Double", nullptr, header({{5, "2"}, {6, "1.5"}}), "0B 05 FE 0B 00 02 0000C03F 1A", true},
        {"Double exponent and sign", "Double", nullptr, header({{5, "2"}, {6, "-1e-1"}}),
         "0B 05 FE 0B 00 02 CDCCCCBD 3D", true},
        {"Text", "Text", nullptr, header({{5, "Ahoj"}}, "0A"), "10 05 FE 0A 00 41686F6A 9F", true},
        {"Text empty gives no token", "Text", nullptr, header({{5, ""}}, "06"), "10 05 FE 06 00 19", true},
        {"cfgOpenFile", "Config", "cfgOpenFile", {{3, "11"}, {6, "r+"}, {7, "a.txt"}},
         "01 00 FE 11 00 22 722B0000 612E74787400 BE", true},
        {"cfgOpenFile Mode of 4 bytes", "Config", "cfgOpenFile", {{3, "12"}, {6, "rw+b"}, {7, "a"}},
         "01 00 FE 12 00 22 72772B62 6100 0A", false},
        {"cfgFindFirstFile", "Config", "cfgFindFirstFile", {{3, "0B"}, {6, "1"}, {7, "2"}, {8, "x"}},
         "01 00 FE 0B 00 1E 01 02 7800 A3", true},
        {"cfgID high byte first", "Config", "cfgID", {{6, "201"}}, "01 00 FE 09 00 0A 0201 15", true},
        {"cfgID by name", "Config", "cfgID", {{6, "Reléový modul RM-8"}}, "01 00 FE 09 00 0A 0021 33", true},
        {"cfgID out of range", "Config", "cfgID", {{6, "10000"}}, "01 00 FE 09 00 0A ???? 12", false},
        {"cfgRandChangeID high byte first", "Config", "cfgRandChangeID", {{6, "1A2B3C4D"}, {7, "42"}},
         "01 00 FE 0C 00 2A 1A2B3C4D 42 45", true},
        {"cfgRandChangeID not a number", "Config", "cfgRandChangeID", {{6, "x"}, {7, "42"}},
         "01 00 FE 0C 00 2A ???????? 42 77", false},
        {"cfgWriteLumoVar high byte first", "Config", "cfgWriteLumoVar", {{6, "3"}, {7, "ABCD"}},
         "01 00 FE 0A 00 2C 03 ABCD B0", true},
        {"sub-command by number", "Config", nullptr, {{5, "B"}}, "01 00 FE 07 00 0B 11", true},
        {"Question type by name", "Question", nullptr, header({{5, "quData"}}, "07"), "05 05 FE 07 00 02 11", true},
        {"apostrophe form", "Byte", nullptr, header({{5, "'A'"}, {6, "'''"}}, "08"), "03 05 FE 08 00 41 27 76", true},
        {"empty one-byte cell", "Byte", nullptr, header({{5, ""}, {6, "1"}}, "08"), "03 05 FE 08 00 ?? 01 0F", false},
        {"one byte out of range", "Byte", nullptr, header({{5, "100"}, {6, "1"}}, "08"), "03 05 FE 08 00 ?? 01 0F",
         false},
        {"Long out of range", "Long", nullptr, header({{5, "1"}, {6, "100000000"}}), "0D 05 FE 0B 00 01 ???????? 1C",
         false},
        {"no kind byte for an unknown kind", "Byte", nullptr, header({{0, "?(1F)"}, {5, "1"}, {6, "2"}}, "08"),
         "05 FE 08 00 01 02 0E", true},
        {"Extended EID by name, low byte first", "Extended", nullptr, header({{5, "Stav"}, {6, "7"}}, "09"),
         "0F 05 FE 09 00 0100 07 23", true},
        {"Extended float", "Extended", nullptr, header({{5, "2"}, {6, "1.5"}}, "0C"),
         "0F 05 FE 0C 00 0200 0000C03F 1F", true},
        {"Extended long, hex", "Extended", nullptr, header({{5, "3"}, {6, "1A2B3C4D"}}, "0C"),
         "0F 05 FE 0C 00 0300 4D3C2B1A EF", true},
        {"Extended long, decimal by its title", "Extended", nullptr, header({{5, "7"}, {6, "4294967295"}}, "0C"),
         "0F 05 FE 0C 00 0700 FFFFFFFF 21", true},
        {"Extended long, decimal title refuses hex", "Extended", nullptr, header({{5, "7"}, {6, "1A"}}, "0C"),
         "0F 05 FE 0C 00 0700 ???????? 25", false},
        {"Extended width, decimal", "Extended", nullptr, header({{5, "A"}, {6, "1"}, {7, "4294967295"}}, "0D"),
         "0F 05 FE 0D 00 0A00 01 FFFFFFFF 26", true},
        {"Extended width, $ hex", "Extended", nullptr, header({{5, "A"}, {6, "1"}, {7, "$1A2B"}}, "0D"),
         "0F 05 FE 0D 00 0A00 01 00001A2B 6F", true},
        {"Extended width, too large", "Extended", nullptr, header({{5, "A"}, {6, "1"}, {7, "4294967296"}}, "0D"),
         "0F 05 FE 0D 00 0A00 01 ?2A", false},
        {"Extended width, negative", "Extended", nullptr, header({{5, "A"}, {6, "1"}, {7, "-1"}}, "0D"),
         "0F 05 FE 0D 00 0A00 01 ?2A", false},
    };
    // Every case runs on the same fixture, and run chooses the kind again each time.
    for (const auto& c : cases) {
        run(*this, c);
        EXPECT_EQ(text(), c.text) << c.what;
        EXPECT_EQ(composer.good, c.good) << c.what;
    }

    // Parameters of an EID that names no entry give nothing and mark nothing.
    run(*this, {"", "Extended", nullptr, header({{5, "77"}}, "09"), "", true});
    // Nine columns give the unknown entry cells 6 and 7. Their texts add no bytes, the EID goes
    // low byte first as 7700, and good stays true.
    grid().setColCount(9);
    grid().setValue(6, "zz");
    grid().setValue(7, "1");
    composer.EncodeMessage(0);
    EXPECT_EQ(text(), "0F 05 FE 09 00 7700 92");
    EXPECT_TRUE(composer.good);
}

TEST_F(ComposeTest, ZeroByteInsideAZeroEndedTextIsNotGood)
{
    // The device, and copy back, end such a text at its first zero byte: what follows it
    // would be lost on the way back. The bytes still go out as typed, shown bad.
    const std::string zero("a\0b", 3);
    // a\0b goes out as 61 00 62 00, with the last zero ending the text. The mode is still padded
    // to four bytes, so \0r gives 00720000.
    const Case cases[] = {
        {"cfgChDir", "Config", "cfgChDir", {{3, "0B"}, {6, zero}}, "01 00 FE 0B 00 20 61006200 ED", false},
        {"cfgEraseFile", "Config", "cfgEraseFile", {{3, "0B"}, {6, zero}}, "01 00 FE 0B 00 26 61006200 F3", false},
        {"cfgOpenFile name", "Config", "cfgOpenFile", {{3, "0F"}, {6, "r"}, {7, zero}},
         "01 00 FE 0F 00 22 72000000 61006200 65", false},
        {"cfgOpenFile mode", "Config", "cfgOpenFile", {{3, "0D"}, {6, std::string("\0r", 2)}, {7, "a"}},
         "01 00 FE 0D 00 22 00720000 6100 01", false},
        {"cfgFindFirstFile", "Config", "cfgFindFirstFile", {{3, "0D"}, {6, "1"}, {7, "2"}, {8, zero}},
         "01 00 FE 0D 00 1E 01 02 61006200 F0", false},
        // A zero byte at the end of the mode is its padding: the same bytes come back.
        {"cfgOpenFile mode padded", "Config", "cfgOpenFile", {{3, "0D"}, {6, std::string("r\0", 2)}, {7, "a"}},
         "01 00 FE 0D 00 22 72000000 6100 01", true},
    };
    for (const auto& c : cases) {
        run(*this, c);
        EXPECT_EQ(text(), c.text) << c.what;
        EXPECT_EQ(composer.good, c.good) << c.what;
    }
}

TEST_F(ComposeTest, NumbersTakeNoPrefixSignOrSpaces)
{
    // Column 5 holds one byte. Each form here is refused and gives the same text as an empty cell:
    // the marker, then 01 from column 6. The apostrophe form takes exactly one character, so ''
    // and 'ab' fail.
    for (const char* cell : {" 5", "5 ", "$5", "0x5", "-5", "+5", "5h", "''", "'ab'"}) {
        run(*this, {"", "Byte", nullptr, header({{5, cell}, {6, "1"}}, "08"), "", false});
        EXPECT_EQ(text(), "03 05 FE 08 00 ?? 01 0F") << cell;
        EXPECT_FALSE(composer.good) << cell;
    }
}

TEST_F(ComposeTest, DoubleThatIsNoNumberGoesOutAsZeroAndNotGood)
{
    // The decimal reader refuses each of these texts. Unlike other fields, the Double still goes
    // out, as four zero bytes, and only good turns false.
    for (const char* cell : {"abc", "", "1,5", "inf", "nan", "0x10", "1e"}) {
        run(*this, {"", "Double", nullptr, header({{5, "2"}, {6, cell}}), "", false});
        EXPECT_EQ(text(), "0B 05 FE 0B 00 02 00000000 1B") << cell; // no marker
        EXPECT_FALSE(composer.good) << cell;
    }
}

// Beyond the single's range a value would reach the device as an infinity: it goes out
// so, but not good; the largest single is still a number.
// A value the single cannot hold would reach the device as an infinity: out of range, as
// a Long's; what rounds to the largest single, or to zero, is a number.
TEST_F(ComposeTest, DoubleBeyondTheSinglesRangeIsOutOfRange)
{
    // A value that is out of range shows the four-byte marker, as a Long's does. The checksum 1B
    // matches the one that four zero bytes give.
    const char* const outOfRange = "0B 05 FE 0B 00 02 ???????? 1B";
    // 3.4028235e38 rounds to FLT_MAX, 7F7FFFFF, written FFFF7F7F. 1e-50 rounds to zero and is a
    // good number, while the same zero bytes from an unreadable text are not.
    const std::pair<const char*, const char*> cases[] = {
        {"-1e39", outOfRange},
        {"-21666666666000000000006769259027073684820", outOfRange},
        {"1e999", outOfRange},
        {"340282356779733661637539395458142568448", outOfRange}, // FLT_MAX + half its step
        {"3.4028235e38", "0B 05 FE 0B 00 02 FFFF7F7F 17"},                     // rounds to FLT_MAX
        {"-3.40282347e38", "0B 05 FE 0B 00 02 FFFF7FFF 97"},
        {"1e-50", "0B 05 FE 0B 00 02 00000000 1B"},
    };
    for (const auto& [cell, text] : cases) {
        run(*this, {"", "Double", nullptr, header({{5, "2"}, {6, cell}}), "", false});
        EXPECT_EQ(this->text(), text) << cell;
        // A case is expected to be good exactly when its expected text is not the out-of-range
        // one.
        EXPECT_EQ(composer.good, std::string(text) != outOfRange) << cell;
    }
}

TEST_F(ComposeTest, CheckSumGoesToTheLastColumnUnlessItIsBeingEdited)
{
    kind("Byte");
    for (auto [column, text] : {std::pair{1, "5"}, {4, "0"}, {5, "1"}, {6, "2"}})
        grid().setValue(column, text);
    // Typing into the checksum column keeps what was typed, even though the message text still
    // ends with the computed 11.
    type(7, "99");
    EXPECT_EQ(grid().value(7), "99");
    EXPECT_EQ(text(), "03 05 FE 08 00 01 02 11");
    // An edit in another column re-encodes and overwrites column 7: changing 02 to 03 moves the
    // checksum from 11 to 12.
    type(6, "3");
    EXPECT_EQ(grid().value(7), "12");
    EXPECT_TRUE(composer.good);
}

TEST_F(ComposeTest, DecFormIsRewrittenInAnyCell)
{
    struct DecCase {
        const char* typed;
        const char* cell;
    };
    // DEC takes a signed 32-bit decimal and writes it as hex without leading zeros. -1 becomes
    // FFFFFFFF and -2147483648 becomes 80000000. 2147483648, like an unreadable or empty number,
    // becomes 0. Any letter case is read, and a leading + is accepted. An unclosed DEC( or one
    // preceded by other text stays as typed.
    const DecCase cases[] = {
        {"DEC(255)", "FF"}, {"dec(10)", "A"}, {"DEC(x)", "0"}, {"DEC()", "0"}, {"DEC(-1)", "FFFFFFFF"},
        {"Dec(+16)", "10"}, {"DEC(2147483648)", "0"}, {"DEC(-2147483648)", "80000000"}, {"DEC(1", "DEC(1"},
        {"xDEC(1)", "xDEC(1)"},
    };
    kind("Byte");
    for (auto [column, text] : {std::pair{1, "5"}, {4, "0"}, {6, "0"}})
        grid().setValue(column, text);
    for (const auto& c : cases) {
        type(5, c.typed);
        EXPECT_EQ(grid().value(5), c.cell) << c.typed;
    }
    type(5, "DEC(-1)"); // fine as a text, too large for one byte
    EXPECT_EQ(text(), "03 05 FE 08 00 ?? 00 0E");
    // The rewrite is not tied to column 5: in column 1, 33 becomes 21.
    type(1, "dec(33)");
    EXPECT_EQ(grid().value(1), "21");
}

TEST(ValueSyntax, DecimalRealsAreReadWithAPointWhateverTheLocale)
{
    struct RealCase {
        const char* text;
        std::optional<double> value;
    };
    // A point is the only decimal separator, and a sign, a bare leading or trailing point and an
    // exponent are accepted. Overflow gives HUGE_VAL rather than nothing, which leaves the
    // out-of-range verdict to the encoder. Trailing spaces, commas, a lone exponent, inf and hex
    // floats give nullopt.
    const RealCase cases[] = {
        {"1.5", 1.5}, {"-2", -2.0}, {"+.5", 0.5}, {"5.", 5.0}, {"1e3", 1000.0}, {"1E-2", 0.01},
        {"1e999", HUGE_VAL}, {"", std::nullopt}, {".", std::nullopt}, {"1.5 ", std::nullopt},
        {"1,5", std::nullopt}, {"e5", std::nullopt}, {"inf", std::nullopt}, {"0x1p3", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compose::parseDecimalReal(c.text), c.value) << c.text;
}

} // namespace
