#include "base/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>

namespace lumo::base {
namespace {

TEST(Utf8Text, SequencesAreWellFormedOrNone)
{
    const struct {
        std::string text;
        std::size_t at, length;
        char32_t codePoint; // of a well-formed sequence
    } cases[] = {
        {"\xC5\xA1", 0, 2, U'š'},
        {"a\xE2\x82\xAC", 1, 3, U'€'},
        {"\xF0\x9F\x98\x80", 0, 4, U'😀'},
        {"\xF4\x8F\xBF\xBF", 0, 4, 0x10FFFF},   // the last code point
        {"\xEF\xBF\xBD", 0, 3, 0xFFFD},
        {"a", 0, 0, 0},                         // ASCII is no sequence of two or more
        {"\xA1", 0, 0, 0},                      // a continuation byte on its own
        {"\xC5", 0, 0, 0},                      // cut off by the end
        {"\xE2\x82", 0, 0, 0},
        {"\xC5z", 0, 0, 0},                     // cut off by another character
        {"\xC0\xAF", 0, 0, 0},                  // overlong
        {"\xE0\x80\xAF", 0, 0, 0},
        {"\xF0\x80\x80\xAF", 0, 0, 0},
        {"\xED\xA0\x80", 0, 0, 0},              // a surrogate
        {"\xF4\x90\x80\x80", 0, 0, 0},          // above U+10FFFF
        {"\xF5\x80\x80\x80", 0, 0, 0},
        {"\xE2\x28\xAC", 0, 0, 0},              // a third byte that continues nothing
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8SequenceLength(c.text, c.at), c.length) << c.text;
        if (c.length) {
            EXPECT_EQ(utf8CodePoint(c.text, c.at, c.length), c.codePoint) << c.text;
        }
    }
    EXPECT_EQ(utf8CodePoint("A", 0, 1), U'A');
}

TEST(Utf8Text, TextIsValidOrFixedByteByByte)
{
    const struct {
        std::string text;
        bool valid;
        std::string fixed; // when not valid
    } cases[] = {
        {"", true, ""},
        {"Teplota 21,5 °C, Žluťoučký kůň 😀", true, ""},
        {"Lu\x92o", false, "Lu\xEF\xBF\xBDo"},
        {"\xC5z\xC5\xA1", false, "\xEF\xBF\xBDzš"},
        {"ab\xC0\xAF", false, "ab\xEF\xBF\xBD\xEF\xBF\xBD"},   // each byte of an overlong form
        {"\xED\xA0\x80x", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx"},
        {"š\xE2\x82", false, "š\xEF\xBF\xBD\xEF\xBF\xBD"},     // cut off at the end
    };
    for (const auto& c : cases) {
        std::string fixed = "untouched";
        EXPECT_EQ(validUtf8(c.text, fixed), c.valid) << c.text;
        EXPECT_EQ(fixed, c.valid ? "untouched" : c.fixed) << c.text;
    }
}

TEST(Utf8Text, CodePointsAndTheirColumns)
{
    const std::string text = "a€š😀b"; // bytes: a 0, € 1-3, š 4-5, 😀 6-9, b 10
    EXPECT_EQ(utf8Length(text), 5u);
    EXPECT_EQ(utf8Length(""), 0u);
    const std::size_t columnOfChar[] = {0, 1, 4, 6, 10, 11, 11};
    for (std::size_t chars = 0; chars < std::size(columnOfChar); ++chars)
        EXPECT_EQ(utf8ColumnOfChar(text, chars), columnOfChar[chars]) << chars;
    // Every column onto the start of its code point; the end and beyond stay.
    const std::size_t charStart[] = {0, 1, 1, 1, 4, 4, 6, 6, 6, 6, 10, 11, 12};
    for (std::size_t column = 0; column < std::size(charStart); ++column)
        EXPECT_EQ(utf8CharStart(text, column), charStart[column]) << column;
    // A text made only of continuation bytes has nothing to go back to.
    EXPECT_EQ(utf8CharStart("\x80\x80", 1), 0u);
}

} // namespace
} // namespace lumo::base
