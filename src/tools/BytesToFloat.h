#pragma once
#include <string>
#include <string_view>

namespace lumo::tools {

inline constexpr const char* kShortSelectionText = "Krátký výběr";
inline constexpr const char* kBadSelectionText = "Chyba";
inline constexpr const char* kFloatResultCaption = "Výsledek převodu";

// A double as the program writes it by default: 24 characters, a space or "-", one digit,
// the point, 16 digits, "E", the exponent's sign and three digits
// (" 1.0000000000000000E+006"). Infinities and NaN as "+Inf", "-Inf", "NaN".
std::string scientificText(double v);
// A value read from the log: |v| above 100000 or up to 0.01 (and NaN) in the scientific
// form, above 1 with two decimals, above 0.01 with five ("10.00", "0.50000").
std::string magnitudeText(double v);

// Four bytes selected in the log read as an IEEE single-precision number both ways.
struct FloatReading {
    std::string error; // kShortSelectionText or kBadSelectionText; empty when read
    std::string normal;   // the first byte least significant
    std::string reversed; // the first byte most significant
    // The result box's text: "Normální = ...", CR LF, "Převrácený = ...".
    std::string resultText() const;
};

// The selection with its spaces removed must start with eight hex digits (either case);
// anything after them is ignored.
FloatReading readSelectionAsFloat(std::string_view selection);

} // namespace lumo::tools
