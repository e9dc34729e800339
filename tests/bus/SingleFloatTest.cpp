/*
 * Checks the conversion between four message bytes and a single-precision value both ways:
 * BytesToSingle takes the bytes lowest first, and SingleToBits gives the 32-bit pattern, which
 * must equal the same bytes put together.
 */
#include "bus/SingleFloat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace lumo::bus {
namespace {

TEST(SingleConversions, BitPatternsBothWays)
{
    struct Case {
        std::uint8_t b[4];
        double value;
    };
    const std::vector<Case> cases{
        {{0x00, 0x00, 0x80, 0x3F}, 1.0},
        {{0x00, 0x00, 0xAC, 0x41}, 21.5},
        {{0x00, 0x00, 0x00, 0xC0}, -2.0},
        {{0xCD, 0xCC, 0xCC, 0x3D}, static_cast<double>(0.1f)},
        {{0x00, 0x00, 0x00, 0x00}, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BytesToSingle(c.b[0], c.b[1], c.b[2], c.b[3]), c.value);
        // b[3] is widened first, since shifting a promoted int by 24 would overflow for bytes of
        // 0x80 and above.
        const std::uint32_t bits = c.b[0] | (c.b[1] << 8) | (c.b[2] << 16) | (std::uint32_t(c.b[3]) << 24);
        EXPECT_EQ(SingleToBits(c.value), bits);
    }
    // The double is rounded to single precision first, so 0.1 gives the same pattern as 0.1f.
    EXPECT_EQ(SingleToBits(0.1), 0x3DCCCCCDu); // rounded to single precision
    EXPECT_TRUE(std::isnan(BytesToSingle(0x00, 0x00, 0xC0, 0x7F)));
    EXPECT_TRUE(std::isinf(BytesToSingle(0x00, 0x00, 0x80, 0x7F)));
}

} // namespace
} // namespace lumo::bus
