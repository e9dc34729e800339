#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What a cell of the parameter grid may hold, read without regard to its column: hex
// numbers, the apostrophe form of one byte, decimal numbers and the shorthand forms
// that are rewritten while typing.
namespace lumo::compose {

// The number a numeric cell holds: hex digits only (no prefix, sign or spaces; empty is
// no number), or else exactly three bytes apostrophe, any byte, apostrophe ('A' = 41).
// Hex values beyond 32 bits fit no column and count as no number.
std::optional<std::uint32_t> cellNumber(std::string_view text);

// A whole decimal number: an optional sign and digits only.
std::optional<std::int64_t> parseDecimalInteger(std::string_view text);

// A decimal number with "." as the separator, an optional sign and an optional
// exponent ("1.5", "-2", ".5", "1e3"); nothing else, no spaces, no "inf" or "nan".
std::optional<double> parseDecimalReal(std::string_view text);

// The "DEC(" form: a text that begins with "DEC(" (any letter case) and ends with ")"
// becomes its signed 32-bit decimal number in hex (DEC(-1) = FFFFFFFF), or "0" when
// the inside is not such a number. Nothing when the text is not of the form.
std::optional<std::string> rewriteDecForm(std::string_view text);

// The float form "F(x)" or "FLOAT(x)" (any letter case): the text between the
// parentheses. Nothing when the text is not of the form.
std::optional<std::string_view> floatFormArgument(std::string_view text);

// The text between the first "(" and the first ")" after it; empty when either is
// missing. Column titles carry widths this way: "Teplota(2)".
std::string_view textInParentheses(std::string_view text);

// ASCII letters folded to lower case; other bytes (UTF-8 included) unchanged.
std::string asciiLower(std::string_view text);
bool equalsIgnoringCase(std::string_view a, std::string_view b);

} // namespace lumo::compose
