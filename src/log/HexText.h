#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::log {

// Bytes written as hex text, the way messages are copied from logs and documents:
// groups separated by spaces, tabs, commas or colons; a group of one or two digits is
// one byte, a longer group an even number of digits read as pairs ("01FE010B").
// Nothing when the text holds anything else or no byte at all.
std::optional<std::vector<std::uint8_t>> parseHexBytes(std::string_view text);

// Whether text is a single group of at most two hex digits (one byte).
bool isSingleHexByte(std::string_view text);

} // namespace lumo::log
