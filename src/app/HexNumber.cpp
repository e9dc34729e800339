/*
 * Parses text made only of hexadecimal digits into a 32-bit value, and rejects empty text, any
 * other character, or a value above 0xFFFFFFFF.
 */
#include "app/HexNumber.h"

namespace lumo::app {

std::optional<std::uint32_t> parseHexDigits(std::string_view digits)
{
    if (digits.empty())
        return std::nullopt;
    // 64 bits hold value * 16 + 15 for any value that passed the previous check, so overflow is
    // caught after each digit. Leading zeros pass, so 000000001 gives 1.
    std::uint64_t value = 0;
    for (char c : digits) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * 16 + static_cast<unsigned>(digit);
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

} // namespace lumo::app
