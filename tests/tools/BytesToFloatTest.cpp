/*
 * Checks readSelectionAsFloat, which reads the first eight hex digits of a selection as a 4-byte
 * single in both byte orders. The tests also cover its error texts, the text of its result box,
 * and the fixed width of scientificText. Each case table runs under SCOPED_TRACE, so a failure
 * names its selection.
 */
#include "tools/BytesToFloat.h"

#include <gtest/gtest.h>

namespace lumo::tools {
namespace {

TEST(BytesToFloat, SelectionReadBothWaysWithMagnitudeTexts)
{
    struct Case {
        const char* selection;
        const char* normal;
        const char* reversed;
    };
    // As these rows show, values from 0.01 below 1 get five decimals and values from 1 up to
    // 100000 get two. Zero, values above 100000 or below 0.01 in magnitude, and -0 get the
    // scientific form. A null expected text leaves that direction unchecked. Lowercase digits and
    // spaces between pairs are accepted, and bytes after the fourth do not matter.
    const Case cases[] = {
        {"41 20 00 00", " 1.1570521419930015E-041", "10.00"},  // subnormal one way
        {"0000803F", "1.00000", " 4.6006029882248069E-041"},    // 1 is not above 1
        {"00 00 80 3F 12 34", "1.00000", " 4.6006029882248069E-041"},
        {"0000803f", "1.00000", " 4.6006029882248069E-041"},
        {"0000003F", "0.50000", " 8.8281803252463475E-044"},
        {"0050C347", "100000.00", nullptr},                    // exactly 100000
        {"0150C347", " 1.0000000781250000E+005", nullptr},     // the next single above it
        {"00247449", " 1.0000000000000000E+006", nullptr},
        {"FFFF7F7F", " 3.4028234663852886E+038", nullptr},
        {"00000000", " 0.0000000000000000E+000", " 0.0000000000000000E+000"},
        {"00000080", " 0.0000000000000000E+000", nullptr},     // -0 is not negative
        {"000020C1", "-10.00", nullptr},
        {"0000C0BF", "-1.50", nullptr},
        {"0AD7233C", " 9.9999997764825821E-003", nullptr},     // 0.01 as a single is below it
        {"CDCC4C3E", "0.20000", nullptr},
        {"7F800000", nullptr, "+Inf"},
        {"FF800000", nullptr, "-Inf"},
        {"7FC00000", nullptr, "NaN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection);
        const FloatReading r = readSelectionAsFloat(c.selection);
        EXPECT_EQ(r.error, "");
        if (c.normal) {
            EXPECT_EQ(r.normal, c.normal);
        }
        if (c.reversed) {
            EXPECT_EQ(r.reversed, c.reversed);
        }
    }
}

TEST(BytesToFloat, ShortOrBadSelections)
{
    struct Case {
        const char* selection;
        const char* error;
    };
    // Spaces are dropped before counting, so "4 1 2 0 0 0 0" is seven digits and short. A non-hex
    // character within the first eight digits is an error, while one after the eighth is not read.
    const Case cases[] = {
        {"41 20 00", kShortSelectionText},
        {"", kShortSelectionText},
        {"4 1 2 0 0 0 0", kShortSelectionText},
        {"4X200000", kBadSelectionText},
        {"0000\n803F", kBadSelectionText}, // a line break is not removed like a space
        {"0x000000", kBadSelectionText},
        {"412000001G", ""},               // characters after the eighth are ignored
    };
    for (const Case& c : cases)
        EXPECT_EQ(readSelectionAsFloat(c.selection).error, c.error) << c.selection;
}

TEST(BytesToFloat, ResultBoxText)
{
    // Normal comes first and Reversed second, joined by a CR LF.
    EXPECT_EQ(readSelectionAsFloat("41200000").resultText(),
              "Normální =  1.1570521419930015E-041\r\nPřevrácený = 10.00");
}

TEST(BytesToFloat, ScientificFormIsAlways24Characters)
{
    // Negative and positive values alike are 24 characters long. In the worked value the sign
    // takes the place of the leading space, followed by 16 fraction digits and a signed
    // three-digit exponent.
    for (double v : {1e-45, -3.5e38, 123456.0, -0.001, 1.0, 7e-10})
        EXPECT_EQ(scientificText(v).size(), 24u) << v;
    EXPECT_EQ(scientificText(-0.375), "-3.7500000000000000E-001");
}

} // namespace
} // namespace lumo::tools
