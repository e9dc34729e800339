#pragma once
#include <charconv>
#include <string_view>

namespace lumo::base {

// A whole number in decimal digits, an optional leading "+" or "-", nothing else (no
// spaces); false when the text is anything else or the value does not fit.
inline bool parseWholeNumber(std::string_view text, long long& out)
{
    if (text.empty())
        return false;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (*first == '+')
        ++first;
    auto [ptr, ec] = std::from_chars(first, last, out);
    return ec == std::errc() && ptr == last;
}

} // namespace lumo::base
