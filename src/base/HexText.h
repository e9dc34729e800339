#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::base {

// Value of one hex digit (upper or lower case), -1 for anything else.
constexpr int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A byte as two upper-case hex digits, the way the program shows every byte.
inline void appendHex2(std::string& out, std::uint8_t value)
{
    constexpr char digits[] = "0123456789ABCDEF";
    out.push_back(digits[value >> 4]);
    out.push_back(digits[value & 0x0F]);
}
inline std::string hex2(std::uint8_t value)
{
    std::string s;
    appendHex2(s, value);
    return s;
}
// A number in upper-case hex with as many digits as it needs, at least minDigits
// (1..8): hexNumber(0x1A, 1) = "1A", hexNumber(9, 2) = "09", hexNumber(0x12C, 2) = "12C".
std::string hexNumber(std::uint32_t value, int minDigits);

// A whole number written in hexadecimal digits only (upper or lower case, no prefix, no
// spaces), as typed in the program's hex fields and name tables. Nothing when the text
// is empty, holds anything else, or the value does not fit 32 bits.
std::optional<std::uint32_t> parseHexDigits(std::string_view digits);

// Bytes written as hex text, the way messages are copied from logs and documents:
// groups separated by spaces, tabs, commas or colons; a group of one or two digits is
// one byte, a longer group an even number of digits read as pairs ("01FE010B").
// Nothing when the text holds anything else or no byte at all.
std::optional<std::vector<std::uint8_t>> parseHexBytes(std::string_view text);
// The same into out (emptied first, its capacity kept for the next line); false when
// parseHexBytes gives nothing.
bool parseHexBytesInto(std::string_view text, std::vector<std::uint8_t>& out);

// Whether text is a single group of at most two hex digits (one byte).
bool isSingleHexByte(std::string_view text);

} // namespace lumo::base
