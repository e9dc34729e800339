/*
 * Converts between IEEE single bit patterns and floating values, copying bits with memcpy so the
 * pattern is reinterpreted, not numerically converted.
 */
#include "bus/SingleFloat.h"

#include <cstring>

namespace lumo::bus {

float singleFromBits(std::uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

double BytesToSingle(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3)
{
    // Bytes 00 00 80 3F assemble to 0x3F800000, which reads as 1.0.
    const std::uint32_t bits = static_cast<std::uint32_t>(b0) | (static_cast<std::uint32_t>(b1) << 8) |
                               (static_cast<std::uint32_t>(b2) << 16) | (static_cast<std::uint32_t>(b3) << 24);
    return static_cast<double>(singleFromBits(bits));
}

std::uint32_t SingleToBits(double x)
{
    const float f = static_cast<float>(x);
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

} // namespace lumo::bus
