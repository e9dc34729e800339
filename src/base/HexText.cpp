/*
 * Converts between hex text and numbers or bytes. parseHexBytes delegates to parseHexBytesInto,
 * which splits the text at separators and reads each group as one byte or as digit pairs;
 * hexNumber and isSingleHexByte work on single values.
 */
#include "base/HexText.h"

namespace lumo::base {

namespace {
bool isSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == ':' || c == '\r' || c == '\n'; }
} // namespace

std::optional<std::uint32_t> parseHexDigits(std::string_view digits)
{
    if (digits.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        const int digit = hexDigitValue(c);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<unsigned>(digit);
        // The sum is kept in 64 bits and checked after every digit, so "100000000" is rejected
        // before it can wrap; leading zeros cost nothing.
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::optional<std::vector<std::uint8_t>> parseHexBytes(std::string_view text)
{
    std::vector<std::uint8_t> out;
    if (!parseHexBytesInto(text, out))
        return std::nullopt;
    return out;
}

bool parseHexBytesInto(std::string_view text, std::vector<std::uint8_t>& out)
{
    out.clear();
    out.reserve(text.size() / 2 + 1);
    std::size_t i = 0;
    while (i < text.size()) {
        if (isSeparator(text[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < text.size() && !isSeparator(text[j])) {
            // One stray character anywhere fails the whole text.
            if (hexDigitValue(text[j]) < 0)
                return false;
            ++j;
        }
        const std::size_t len = j - i;
        // Example: "1 0A 01FE" gives 01 0A 01 FE; a three-digit group such as "ABC" fails.
        if (len <= 2) {
            int v = 0;
            for (std::size_t k = i; k < j; ++k)
                v = v * 16 + hexDigitValue(text[k]);
            out.push_back(static_cast<std::uint8_t>(v));
        } else {
            if (len % 2 != 0)
                return false;
            for (std::size_t k = i; k < j; k += 2)
                out.push_back(static_cast<std::uint8_t>(hexDigitValue(text[k]) * 16 + hexDigitValue(text[k + 1])));
        }
        i = j;
    }
    return !out.empty();
}

std::string hexNumber(std::uint32_t value, int minDigits)
{
    constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    // The do-while makes 0 still yield "0"; digits go in at the front, lowest nibble first.
    do {
        out.insert(out.begin(), digits[value & 0x0F]);
        value >>= 4;
    } while (value != 0);
    // Padding stops at 8 digits; a minDigits of 1 or less pads nothing.
    if (minDigits > 8)
        minDigits = 8;
    if (static_cast<int>(out.size()) < minDigits)
        out.insert(0, static_cast<std::size_t>(minDigits) - out.size(), '0');
    return out;
}

bool isSingleHexByte(std::string_view text)
{
    if (text.empty() || text.size() > 2)
        return false;
    for (char c : text)
        if (hexDigitValue(c) < 0)
            return false;
    return true;
}

} // namespace lumo::base
