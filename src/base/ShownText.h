#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace lumo::base {

// Text from a device or a file as it may be shown in a box, a log line or on a terminal:
// every byte that is a control character (below 0x20, 0x7F, and the two bytes of a C1
// control U+0080..U+009F) or no part of a well-formed UTF-8 sequence is written as \xNN
// (two upper-case hex digits); everything else, Czech letters included, is unchanged.
// Such a text cannot break a line, forge a text marker, or reach a terminal as an escape
// sequence or as bytes it cannot decode.
std::string shownText(std::string_view text);

} // namespace lumo::base
