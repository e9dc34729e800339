/*
 * Reads the texts of the parameter grid's cells: hex numbers or a quoted byte, strict decimal
 * integers and reals, and the DEC( and F(/FLOAT( shorthand forms. It also gives the
 * case-insensitive ASCII comparison that those form checks use. Each decimal parser first checks
 * the whole text by hand and only then lets std::from_chars convert it, so partial texts never
 * pass. Failures come back as an empty optional, except in rewriteDecForm, which answers a
 * malformed or out-of-range inside with "0".
 */
#include "compose/ValueSyntax.h"

#include "base/HexText.h"

#include <charconv>
#include <limits>

namespace lumo::compose {

namespace {
// Compares only the first prefix.size() bytes; a text shorter than the prefix never matches.
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }
} // namespace

std::optional<std::uint32_t> cellNumber(std::string_view text)
{
    if (auto number = base::parseHexDigits(text))
        return number;
    // 'A' gives 0x41; the byte is cast to unsigned, so bytes above 127 read as 128 to 255, not as
    // negative values.
    if (text.size() == 3 && text.front() == '\'' && text.back() == '\'')
        return static_cast<std::uint8_t>(text[1]);
    return std::nullopt;
}

std::optional<std::int64_t> parseDecimalInteger(std::string_view text)
{
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty())
        return std::nullopt;
    // Every character is checked first, because from_chars would stop at a non-digit and take
    // "12x" in part; the check after it then only catches overflow beyond 64 bits.
    for (char c : digits)
        if (!isDigit(c))
            return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    constexpr std::uint64_t maxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (!negative)
        return magnitude <= maxPositive ? std::optional<std::int64_t>(static_cast<std::int64_t>(magnitude))
                                        : std::nullopt;
    // The magnitude is read unsigned so that the most negative value fits. "-9223372036854775808"
    // has a magnitude one above the positive maximum, has no positive int64, and so is returned as
    // min() directly rather than by negation.
    if (magnitude > maxPositive + 1)
        return std::nullopt;
    return magnitude == maxPositive + 1 ? std::numeric_limits<std::int64_t>::min()
                                        : -static_cast<std::int64_t>(magnitude);
}

std::optional<double> parseDecimalReal(std::string_view text)
{
    // Checked by hand first: strtod would also take hex, "inf", "nan" and spaces.
    std::size_t i = 0;
    // A sign, then digits with an optional fraction: ".5" and "5." pass, while "." alone has no
    // mantissa digit and fails.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t mantissaDigits = 0;
    while (i < text.size() && isDigit(text[i])) {
        ++i;
        ++mantissaDigits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return std::nullopt;
    // The exponent needs at least one digit, so "1e" and "1e+" fail.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        std::size_t exponentDigits = 0;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;
    // from_chars reads "." whatever the process locale is (the window sets the user's).
    if (text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (end != text.data() + text.size())
        return std::nullopt;
    // The sign of the exponent decides the result: "1e-999" has a minus after the e and gives 0.0,
    // "1e999" gives infinity, and "-1e999" gives negative infinity.
    if (error == std::errc::result_out_of_range) {
        // Beyond double: the sign's infinity, or zero for a vanishing value.
        const bool tiny = text.find_first_of("eE") != std::string_view::npos &&
                          text.find('-', text.find_first_of("eE")) != std::string_view::npos;
        const bool negative = text.front() == '-';
        if (tiny)
            return negative ? -0.0 : 0.0;
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    if (error != std::errc())
        return std::nullopt;
    return value;
}

std::optional<std::string> rewriteDecForm(std::string_view text)
{
    // "DEC()" passes this test with an empty inside, fails to parse, and becomes "0".
    if (!startsWithIgnoringCase(text, "DEC(") || text.size() < 5 || text.back() != ')')
        return std::nullopt;
    const auto number = parseDecimalInteger(text.substr(4, text.size() - 5));
    // DEC(-1) gives -1, which the casts turn into 4294967295, shown as FFFFFFFF; DEC(5000000000)
    // lies outside int32 and gives "0".
    if (!number || *number < std::numeric_limits<std::int32_t>::min() ||
        *number > std::numeric_limits<std::int32_t>::max())
        return std::string("0");
    // A negative number shows as its 32-bit two's complement.
    return base::hexNumber(static_cast<std::uint32_t>(static_cast<std::int32_t>(*number)), 1);
}

std::optional<std::string_view> floatFormArgument(std::string_view text)
{
    if (text.empty() || text.back() != ')')
        return std::nullopt;
    // "FLOAT()" and "F()" yield an empty argument. "FLOAT(" never starts with "F(", so the order
    // of the two tests does not matter.
    if (startsWithIgnoringCase(text, "FLOAT(") && text.size() >= 7)
        return text.substr(6, text.size() - 7);
    if (startsWithIgnoringCase(text, "F(") && text.size() >= 3)
        return text.substr(2, text.size() - 3);
    return std::nullopt;
}

std::string_view textInParentheses(std::string_view text)
{
    const auto open = text.find('(');
    if (open == std::string_view::npos)
        return {};
    // The ")" is searched for only after the "(", so "a)(2)" gives "2".
    const auto close = text.find(')', open + 1);
    if (close == std::string_view::npos)
        return {};
    return text.substr(open + 1, close - open - 1);
}

std::string asciiLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Only A to Z are folded, as in asciiLower, so UTF-8 bytes must match exactly.
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace lumo::compose
