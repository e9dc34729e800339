/*
 * Checks the three pure conversions that turn one translator field into the other two, and then
 * the HexDecTranslator that holds all three fields. A field whose text cannot be converted turns
 * red, keeps its text, and leaves the other fields at their last valid values. Case tables compare
 * the two output fields only when the input is valid.
 */
#include "tools/HexDecTranslator.h"

#include <gtest/gtest.h>

#include <string>

namespace lumo::tools {
namespace {

// Eight 0xFF bytes, the text form of 2^64 − 1 whether it is read as one number or as eight pairs.
const std::string kEightFF(8, '\xFF');

TEST(HexDecTranslator, HexFieldGroupsPairsAndInvalidInput)
{
    struct Case {
        const char* hex;
        bool valid;
        std::string dec;
        std::string text;
    };
    const Case cases[] = {
        {"4142", true, "65 66 ", "AB"},
        {"41 42", true, "65 66 ", "AB"},
        {"414", true, "65 4 ", "A?"},               // a lone last digit is a group
        {"0102 03", true, "258 3 ", "???"},           // groups replace bytes below 0x20
        {"410043", true, "65 0 67 ", std::string("A\0C", 3)}, // pairs keep 00 as it is
        {"abc", true, "171 12 ", "\xAB?"},
        {"  41   42  ", true, "65 66 ", "AB"},
        {"1 100", true, "1 256 ", "???"},
        {"FFFFFFFFFFFFFFFF ", true, "18446744073709551615 ", kEightFF},
        {"FFFFFFFFFFFFFFFF", true, "255 255 255 255 255 255 255 255 ", kEightFF},
        {"", true, "", ""},
        {"FFFFFFFFFFFFFFFFF 1", false, "", ""}, // 17 digits in a group
        {"G1", false, "", ""},
        {"41\t42", false, "", ""},
        {"41 -2", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        const HexFieldConversion r = convertHexField(c.hex);
        EXPECT_EQ(r.valid, c.valid);
        if (c.valid) {
            EXPECT_EQ(r.dec, c.dec);
            EXPECT_EQ(r.text, c.text);
        }
    }
}

TEST(HexDecTranslator, DecFieldNumbersWithAndWithoutTrailingSpace)
{
    struct Case {
        const char* dec;
        bool valid;
        std::string hex;
        std::string text;
    };
    // The trailing space selects the hex form. "256" gives zero-padded "0100", "256 " gives "100 "
    // followed by a space, and a lone "0" without a space gives empty fields.
    const Case cases[] = {
        {"65 66", true, "41 42", "AB"},
        {"65    66", true, "41 42", "AB"},
        {"256 ", true, "100 ", "??"},
        {"256", true, "0100", "??"},
        {"0", true, "", ""},
        {"0 ", true, "00 ", "?"},
        {"18446744073709551615", true, "FFFFFFFFFFFFFFFF", kEightFF},
        {"18446744073709551615 1", true, "FFFFFFFFFFFFFFFF 01", kEightFF + "?"},
        {"", true, "", ""},
        {"18446744073709551616", false, "", ""}, // 2^64
        {"99999999999999999999", false, "", ""},
        {"12a", false, "", ""},
        {"-1", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dec);
        const DecFieldConversion r = convertDecField(c.dec);
        EXPECT_EQ(r.valid, c.valid);
        if (c.valid) {
            EXPECT_EQ(r.hex, c.hex);
            EXPECT_EQ(r.text, c.text);
        }
    }
}

TEST(HexDecTranslator, TextFieldGivesEveryUtf8Byte)
{
    struct Case {
        const char* text;
        const char* hex;
        const char* dec;
    };
    // Text is taken byte by byte, so a two-byte UTF-8 letter yields two numbers in each field.
    const Case cases[] = {
        {"AB", "41 42 ", "65 66 "},
        {"\xC4\x8D", "C4 8D ", "196 141 "}, // one Czech letter, two bytes
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const TextFieldConversion r = convertTextField(c.text);
        EXPECT_EQ(r.hex, c.hex) << c.text;
        EXPECT_EQ(r.dec, c.dec) << c.text;
    }
}

// Sources are read up to 255 bytes and every written text is cut at 255.
TEST(HexDecTranslator, ReadsAndWritesAtMost255Bytes)
{
    std::string pairs;
    for (int i = 0; i < 150; ++i)
        pairs += "41";
    // 150 pairs make 300 digits, and only 255 are read: 127 whole pairs and the digit "4". The
    // decimal output, 127 times "65 ", is then cut to 255 characters.
    const HexFieldConversion hex = convertHexField(pairs); // 127 pairs and a lone "4"
    ASSERT_TRUE(hex.valid);
    EXPECT_EQ(hex.text, std::string(127, 'A') + "?");
    EXPECT_EQ(hex.dec.size(), 255u);
    EXPECT_EQ(hex.dec.substr(0, 8), "65 65 65");

    // Each 'z' writes "7A ", three characters, so 255 is exactly 85 of them and the cut leaves a
    // whole one at the end.
    const TextFieldConversion text = convertTextField(std::string(300, 'z'));
    EXPECT_EQ(text.hex.size(), 255u);
    EXPECT_EQ(text.dec.size(), 255u);
    EXPECT_EQ(text.hex.substr(252), "7A ");

    // An invalid character beyond the 255th is never seen.
    EXPECT_TRUE(convertHexField(std::string(255, '0') + "G").valid);
    EXPECT_TRUE(convertDecField(std::string(250, ' ') + "12345x").valid);
}

TEST(HexDecTranslator, RedFieldKeepsTheOthersAndClearsWhenRewritten)
{
    HexDecTranslator t;
    EXPECT_TRUE(t.type(TranslatorField::Hex, "41"));
    // A failed conversion returns false but keeps the typed text, and the Dec and Text fields
    // still show the result of "41".
    EXPECT_FALSE(t.type(TranslatorField::Hex, "4G"));
    EXPECT_TRUE(t.isRed(TranslatorField::Hex));
    EXPECT_EQ(t.field(TranslatorField::Hex), "4G");
    EXPECT_EQ(t.field(TranslatorField::Dec), "65 ");
    EXPECT_EQ(t.field(TranslatorField::Text), "A");

    // A conversion from another field replaces the red field's text with a valid one.
    EXPECT_TRUE(t.type(TranslatorField::Text, "B"));
    EXPECT_FALSE(t.isRed(TranslatorField::Hex));
    EXPECT_EQ(t.field(TranslatorField::Hex), "42 ");
    EXPECT_EQ(t.field(TranslatorField::Dec), "66 ");

    // Red moves to the field just typed into, and Hex keeps what the Text conversion wrote.
    EXPECT_FALSE(t.type(TranslatorField::Dec, "66x"));
    EXPECT_TRUE(t.isRed(TranslatorField::Dec));
    EXPECT_FALSE(t.isRed(TranslatorField::Hex));
    EXPECT_EQ(t.field(TranslatorField::Hex), "42 ");
    EXPECT_TRUE(t.type(TranslatorField::Dec, "67"));
    EXPECT_FALSE(t.isRed(TranslatorField::Dec));
    EXPECT_EQ(t.field(TranslatorField::Hex), "43");
    EXPECT_EQ(t.field(TranslatorField::Text), "C");
}

} // namespace
} // namespace lumo::tools
