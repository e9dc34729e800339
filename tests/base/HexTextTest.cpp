/*
 * Hex bytes may run together or be split by spaces, commas or colons; an unpaired digit, a 0x
 * prefix or blank text fails.
 */
#include "base/HexText.h"

#include <gtest/gtest.h>

using namespace lumo::base;

TEST(HexText, ParsesCopiedMessages)
{
    using B = std::vector<std::uint8_t>;
    EXPECT_EQ(parseHexBytes("01 FE 0b"), (B{0x01, 0xFE, 0x0B}));
    EXPECT_EQ(parseHexBytes("01FE0B,7:f"), (B{0x01, 0xFE, 0x0B, 0x07, 0x0F}));
    EXPECT_FALSE(parseHexBytes("01F"));
    EXPECT_FALSE(parseHexBytes("0x01"));
    EXPECT_FALSE(parseHexBytes("  "));
    EXPECT_TRUE(isSingleHexByte("fe"));
    EXPECT_FALSE(isSingleHexByte("0FE"));
}
