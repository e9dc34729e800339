#pragma once
#include <cstdint>

// IEEE 754 single precision as bus messages carry it: four bytes, the least significant
// first (Double values, the float values of Extended messages).
namespace lumo::bus {

// The single of these 32 bits.
float singleFromBits(std::uint32_t bits);
// The single of four bytes, b0 the least significant, widened.
double BytesToSingle(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3);
// x rounded to single precision, returned as its bit pattern.
std::uint32_t SingleToBits(double x);

} // namespace lumo::bus
