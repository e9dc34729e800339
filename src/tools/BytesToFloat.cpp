/*
 * Turns a hex selection from the log into readable numbers. readSelectionAsFloat strips spaces,
 * parses the first four byte pairs and converts them with bus::BytesToSingle in both byte orders.
 * magnitudeText then picks a fixed or scientific form by size, and scientificText builds the
 * fixed-width scientific form.
 */
#include "tools/BytesToFloat.h"

#include "base/HexText.h"
#include "bus/SingleFloat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace lumo::tools {

namespace {

// Locale-independent: the window's process runs under the user's locale.
std::string fixedText(double v, int decimals)
{
    std::array<char, 64> buf{};
    // Only called with |v| above 0.01 and at most 100000, so the fixed form always fits the
    // buffer; r.ptr marks the end of what was written.
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, decimals);
    return {buf.data(), r.ptr};
}

} // namespace

std::string scientificText(double v)
{
    if (std::isnan(v))
        return "NaN";
    if (std::isinf(v))
        return v < 0 ? "-Inf" : "+Inf";
    std::array<char, 64> buf{};
    // 17 significant digits: "d.dddddddddddddddde+XX"; -0 is not negative.
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(v),
                                 std::chars_format::scientific, 16);
    // With precision 16 this is e.g. "1.0000000000000000e+06"; to_chars writes at least two
    // exponent digits.
    const std::string digits(buf.data(), r.ptr);
    const auto e = digits.find('e');
    const std::string mantissa = digits.substr(0, e);
    const char expSign = digits[e + 1];
    // Parses the exponent digits after the sign, e.g. "06" gives 6.
    const int exponent = std::atoi(digits.c_str() + e + 2);
    std::string expDigits = std::to_string(exponent);
    // Pads the exponent to three digits: 6 becomes "006", so 1e6 ends as "
    // 1.0000000000000000E+006".
    expDigits.insert(0, 3 - std::min<std::size_t>(3, expDigits.size()), '0');
    return std::string(v < 0 ? "-" : " ") + mantissa + 'E' + expSign + expDigits;
}

std::string magnitudeText(double v)
{
    const double m = std::fabs(v);
    // The negated comparison also sends zero and NaN to the scientific form; 0 gives "
    // 0.0000000000000000E+000".
    if (m > 100000.0 || !(m > 0.01))
        return scientificText(v);
    if (m > 1.0)
        return fixedText(v, 2);
    return fixedText(v, 5);
}

std::string FloatReading::resultText() const { return "Normální = " + normal + "\r\nPřevrácený = " + reversed; }

FloatReading readSelectionAsFloat(std::string_view selection)
{
    std::string s;
    for (char c : selection)
        if (c != ' ')
            s.push_back(c);
    FloatReading out;
    // Fewer than eight characters left after removing spaces cannot hold four bytes.
    if (s.size() < 8) {
        out.error = kShortSelectionText;
        return out;
    }
    std::array<std::uint8_t, 4> b{};
    for (std::size_t k = 0; k < 4; ++k) {
        const int hi = base::hexDigitValue(s[2 * k]);
        const int lo = base::hexDigitValue(s[2 * k + 1]);
        if (hi < 0 || lo < 0) {
            out.error = kBadSelectionText;
            return out;
        }
        b[k] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    // normal passes the bytes in selection order, reversed passes them in the opposite order.
    out.normal = magnitudeText(bus::BytesToSingle(b[0], b[1], b[2], b[3]));
    out.reversed = magnitudeText(bus::BytesToSingle(b[3], b[2], b[1], b[0]));
    return out;
}

} // namespace lumo::tools
