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

// Length of the well-formed UTF-8 sequence of two or more bytes at s[i] (i < s.size()),
// 0 when there is none (overlong forms, surrogates and code points above U+10FFFF are not
// well-formed).
std::size_t utf8SequenceLength(std::string_view s, std::size_t i);

} // namespace lumo::base
