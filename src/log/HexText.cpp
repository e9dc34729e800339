/*
 * Reads hex text into bytes group by group and gives up at the first character that is neither a
 * hex digit nor a separator; isSingleHexByte accepts only one group of at most two digits.
 */
#include "log/HexText.h"

namespace lumo::log {

namespace {
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Carriage return and line feed count as separators too, so text spread over lines parses.
bool isSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == ':' || c == '\r' || c == '\n'; }
} // namespace

std::optional<std::vector<std::uint8_t>> parseHexBytes(std::string_view text)
{
    std::vector<std::uint8_t> out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (isSeparator(text[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < text.size() && !isSeparator(text[j])) {
            if (hexValue(text[j]) < 0)
                return std::nullopt;
            ++j;
        }
        const std::size_t len = j - i;
        // Example: "1 FE" gives 01 FE, "01FE010B" gives 01 FE 01 0B, and "ABC" has an odd length
        // and gives nothing.
        if (len <= 2) {
            int v = 0;
            for (std::size_t k = i; k < j; ++k)
                v = v * 16 + hexValue(text[k]);
            out.push_back(static_cast<std::uint8_t>(v));
        } else {
            if (len % 2 != 0)
                return std::nullopt;
            for (std::size_t k = i; k < j; k += 2)
                out.push_back(static_cast<std::uint8_t>(hexValue(text[k]) * 16 + hexValue(text[k + 1])));
        }
        i = j;
    }
    // Empty text, or text of separators only, gives nothing rather than an empty vector.
    if (out.empty())
        return std::nullopt;
    return out;
}

bool isSingleHexByte(std::string_view text)
{
    // No separators are allowed here, so " 1" is false.
    if (text.empty() || text.size() > 2)
        return false;
    for (char c : text)
        if (hexValue(c) < 0)
            return false;
    return true;
}

} // namespace lumo::log
