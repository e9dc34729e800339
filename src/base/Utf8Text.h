#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 text as the program keeps it (std::string, std::string_view): sequences, code
// points and columns. A well-formed sequence has no overlong form, no surrogate and no
// code point above U+10FFFF. Columns are byte offsets.
namespace lumo::base {

// Length of the well-formed UTF-8 sequence of two or more bytes at s[i] (i < s.size()),
// 0 when there is none (an ASCII byte, a stray or missing continuation byte, a sequence
// cut short by the end of s).
std::size_t utf8SequenceLength(std::string_view s, std::size_t i);

// The code point of the well-formed sequence of n bytes (1 to 4, as utf8SequenceLength
// or an ASCII byte gives) at s[i].
char32_t utf8CodePoint(std::string_view s, std::size_t i, std::size_t n);

// Number of code points: every byte but the continuation bytes (10xxxxxx) counts.
std::size_t utf8Length(std::string_view s);

// Byte column of the chars-th code point of text; its end when text is shorter.
std::size_t utf8ColumnOfChar(std::string_view text, std::size_t chars);

// column moved back onto the first byte of the code point it falls into, so that text
// cut there does not end inside a sequence; a column at or past the end stays.
std::size_t utf8CharStart(std::string_view text, std::size_t column);

// Whether text is well-formed UTF-8; when not, fixed holds it with every byte that does
// not belong to a well-formed sequence replaced by U+FFFD (fixed is untouched otherwise).
bool validUtf8(std::string_view text, std::string& fixed);

} // namespace lumo::base
