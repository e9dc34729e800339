/*
 * Pins the bus message model: the kind and sub-command names and their lookups both ways, the
 * check sum, the byte orders of multi-byte fields, and the lengths and field positions the tables
 * install. The loops over kindTable() and subCommandTable() recompute each row's length and its
 * lookups from its own fields, so a row added to either table is checked without a new case here.
 */
#include "bus/BusMessage.h"

#include <gtest/gtest.h>

using namespace lumo::bus;

TEST(BusMessageModel, KindNamesAndCodes)
{
    // One kind code with its plain name and the form that shows an unknown code as ?( ) around two
    // upper-case hex digits.
    struct Case {
        std::uint8_t code;
        const char* name;
        const char* orHex;
    };
    const Case cases[] = {
        {0, "???", "?(00)"},        {1, "Config", "Config"}, {7, "ConfigAnswer", "ConfigAnswer"},
        {15, "Extended", "Extended"}, {16, "Text", "Text"}, {17, "???", "?(11)"},
        {0x1F, "???", "?(1F)"},       {255, "???", "?(FF)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KindName(c.code), c.name) << int(c.code);
        EXPECT_EQ(KindNameOrHex(c.code), c.orHex) << int(c.code);
    }
    // Codes 1 to 16 each have a name that KindCode maps back to the code; 0 and 17 fall outside,
    // as the cases above show.
    for (int code = 1; code <= 16; ++code)
        EXPECT_EQ(KindCode(KindName(static_cast<std::uint8_t>(code))), code);
    EXPECT_FALSE(KindCode("config")); // case matters
    EXPECT_FALSE(KindCode("???"));
}

TEST(BusMessageModel, SubCommandNamesAndCodes)
{
    struct Case {
        std::uint8_t code;
        const char* name;
    };
    // Unnamed codes print as two upper-case hex digits, so 50 gives "32" and 0xAB gives "AB"; such
    // text is no name, and SubCommandCode refuses it below.
    const Case cases[] = {{0, "cfgFailed"},         {30, "cfgFindFirstFile"}, {31, "cfgFindNextFile"},
                          {49, "cfgClear"},         {50, "32"},               {0xAB, "AB"},
                          {255, "cfgNotSupported"}};
    for (const auto& c : cases)
        EXPECT_EQ(SubCommandName(c.code), c.name) << int(c.code);

    const auto& names = SubCommandNames();
    // Codes 0 to 49 sit at their own index; the 51st entry is cfgNotSupported, whose code is 255,
    // not 50.
    ASSERT_EQ(names.size(), 51u);
    for (std::size_t i = 0; i < 50; ++i)
        EXPECT_EQ(SubCommandCode(names[i]), i) << names[i];
    EXPECT_EQ(names[50], "cfgNotSupported");
    EXPECT_EQ(SubCommandCode("cfgNotSupported"), 255);
    EXPECT_FALSE(SubCommandCode("32"));
    EXPECT_EQ(QuestionTypeCode("quStatus"), 1);
    EXPECT_EQ(QuestionTypeCode("quData"), 2);
    EXPECT_FALSE(QuestionTypeCode("qudata"));
}

TEST(BusMessageModel, CheckSumIsPlainLowByteSum)
{
    struct Case {
        Bytes bytes;
        std::uint8_t sum;
    };
    // Only the low byte of the sum is kept: the first case adds up to 0x10F and expects 0x0F; an
    // empty message sums to 0.
    const Case cases[] = {
        {{0x01, 0x00, 0xFE, 0x07, 0x00, 0x09}, 0x0F},
        {{0x10, 0xFE, 0x0B, 0x00, 0xFF, 0x01}, 0x19}, // 0x219 wraps
        {{0x06, 0x01, 0xFE, 0x07, 0x00, 0x00}, 0x0C},
        {{}, 0x00},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MessageCheckSum(c.bytes), c.sum);
}

TEST(BusMessageModel, InstalledLengthsMatchTheirFields)
{
    // Fixed-layout kinds: header (5) + one byte per byte-wide field + wide fields + check byte.
    for (const auto& k : kindTable()) {
        // Rows of length 0 and the array kind have no fixed layout to add up.
        if (k.length == 0 || k.code == kindArray)
            continue;
        // 6 is the five header bytes plus the check byte; a wide field adds its width, any other
        // field one byte.
        std::size_t len = 6;
        for (const auto& f : k.params)
            len += f.type == FieldType::Wide ? f.width.width : 1;
        EXPECT_EQ(len, k.length) << k.name;
    }
    // Sub-commands without counted data or text: header + Akce + fields + check byte.
    for (const auto& s : subCommandTable()) {
        // Only rows with a layout and no default count start as fixed, and a zero-ended text or
        // data field clears that in the loop; 7 adds the Akce byte to header and check byte, and
        // here any field but a Byte adds its width.
        bool fixed = s.hasLayout && s.defaultCount == 0;
        std::size_t len = 7;
        for (const auto& f : s.params) {
            if (f.type == FieldType::TextZero || f.type == FieldType::Data)
                fixed = false;
            len += f.type == FieldType::Byte ? 1 : f.width.width;
        }
        if (fixed) {
            EXPECT_EQ(len, s.baseLength) << s.name;
        }
    }
}

TEST(BusMessageModel, ByteOrders)
{
    const std::uint8_t data[] = {0x12, 0x34, 0x56, 0x78};
    // The same four bytes read low-first as 0x78563412 and high-first as 0x12345678, so these
    // lines pin the order each named field uses.
    EXPECT_EQ(readUnsigned(data, 4, kLongValue.order), 0x78563412u);
    EXPECT_EQ(readUnsigned(data, 2, kCfgDevType.order), 0x1234u);
    EXPECT_EQ(readUnsigned(data, 4, kCfgRandId.order), 0x12345678u);
    Bytes out;
    appendUnsigned(out, 0x01020304, 4, ByteOrder::LowFirst);
    appendUnsigned(out, 0x0A0B, 2, ByteOrder::HighFirst);
    EXPECT_EQ(out, (Bytes{0x04, 0x03, 0x02, 0x01, 0x0A, 0x0B}));
}

TEST(BusMessageModel, FieldPositionsFollowWidths)
{
    // Where the log reads these fields: a wide field moves the ones after it, a text of
    // varying length leaves the ones after it without a position.
    struct Case {
        std::uint8_t sub;
        std::vector<std::size_t> positions;
    };
    // Sub-command fields start at 6; cfgRandChangeID's first field is four bytes wide, so the next
    // one starts at 10.
    const Case cases[] = {
        {cfgWriteEE, {6, 7, 8, 9}},       {cfgWriteExtMem, {6, 7, 8, 9, 10, 11}},
        {cfgRandChangeID, {6, 10}},       {cfgOpenFile, {6, 10}},
        {cfgFindFirstFile, {6, 7, 8}},    {cfgWriteFile, {6, 7, 8}},
        {cfgWriteLumoVar, {6, 7}},        {cfgID, {6}},
    };
    for (const auto& c : cases) {
        const SubCommandInfo* s = findSubCommand(c.sub);
        ASSERT_TRUE(s);
        std::vector<std::size_t> positions;
        for (const auto& f : s->params)
            positions.push_back(f.position);
        EXPECT_EQ(positions, c.positions) << s->name;
    }
    // Kind fields start at 5, one earlier than sub-command fields, which have the Akce byte before
    // them.
    EXPECT_EQ(findKind(kindLong)->params[1].position, 6u);
    EXPECT_EQ(findKind(kindText)->params[0].position, 5u);
    const auto& chDir = findSubCommand(cfgChDir)->params;
    // fieldAt matches only a position where a field starts; anything else, such as 7 inside the
    // mode's bytes, gives null.
    EXPECT_EQ(fieldAt(chDir, 6), &chDir[0]);
    EXPECT_FALSE(fieldAt(chDir, 7));
    const auto& mode = findSubCommand(cfgOpenFile)->params;
    EXPECT_EQ(fieldAt(mode, 10), &mode[1]);
    EXPECT_FALSE(fieldAt(mode, 7)); // inside the mode's four bytes
}

TEST(BusMessageModel, RowsByNameAndCode)
{
    // Every row is found by its name and by its code, and the enum names the same code.
    for (const auto& k : kindTable()) {
        EXPECT_EQ(findKind(k.name), &k);
        EXPECT_EQ(findKind(k.code), &k);
    }
    for (const auto& s : subCommandTable()) {
        EXPECT_EQ(findSubCommand(s.name), &s);
        EXPECT_EQ(findSubCommand(s.code), &s);
    }
    // The enum value agrees with the code of the row of that name.
    EXPECT_EQ(findSubCommand("cfgOpenFile")->code, cfgOpenFile);
    EXPECT_EQ(findSubCommand("cfgNotSupported")->code, cfgNotSupported);
    EXPECT_FALSE(findKind("long"));
    EXPECT_FALSE(findSubCommand("cfgid"));
    // Code 50, which SubCommandName prints as hex, has no row.
    EXPECT_FALSE(findSubCommand(std::uint8_t{50}));
}
