#include "base/ShownText.h"

#include <gtest/gtest.h>

namespace lumo::base {
namespace {

TEST(ShownText, ControlsAndBytesThatAreNoUtf8AreEscaped)
{
    const struct {
        std::string text, shown;
    } cases[] = {
        {"Lumo configurator v.2", "Lumo configurator v.2"},
        {"Žluťoučký kůň, €, 😀", "Žluťoučký kůň, €, 😀"},
        {"Lu\x92o", "Lu\\x92o"},                            // a byte of a one-byte code page
        {"a\r\nb\x01\x1B[31m\x7F", "a\\x0D\\x0Ab\\x01\\x1B[31m\\x7F"},
        {std::string("\0z", 2), "\\x00z"},
        {"\xC5", "\\xC5"},                                  // cut off at the end
        {"\xC5z\xC5\xA1", "\\xC5zš"},                       // cut off before another character
        {"\xC0\xAF \xE0\x80\xAF", "\\xC0\\xAF \\xE0\\x80\\xAF"}, // overlong
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},                // a surrogate
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},       // above U+10FFFF
        {"\xC2\x9B" "31m\xC2\xA0", "\\xC2\\x9B" "31m\xC2\xA0"}, // a C1 control; no-break space stays
    };
    for (const auto& c : cases)
        EXPECT_EQ(shownText(c.text), c.shown) << c.shown;
}

} // namespace
} // namespace lumo::base
