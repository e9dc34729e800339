#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace lumo::app {

// A whole number written in hexadecimal digits only (upper or lower case, no prefix, no
// spaces), as typed in the program's hex fields and name tables. Nothing when the text
// is empty, holds anything else, or the value does not fit 32 bits.
std::optional<std::uint32_t> parseHexDigits(std::string_view digits);

} // namespace lumo::app
