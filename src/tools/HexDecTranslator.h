#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace lumo::tools {

// The tools read at most this many bytes of a field and cut every text they write to it.
constexpr std::size_t kToolTextLimit = 255;

// What typing into one field of the translator writes into the other two. Texts are
// bytes: the character text may hold any byte (0x00 included) and need not be valid UTF-8.
struct HexFieldConversion {
    bool valid = true; // false: the hex field turns red and nothing else changes
    std::string dec;
    std::string text;
};
struct DecFieldConversion {
    bool valid = true; // false: the decimal field turns red and nothing else changes
    std::string hex;
    std::string text;
};
struct TextFieldConversion {
    std::string hex;
    std::string dec;
};

// Hex field: with a space anywhere the numbers are space-separated groups of up to 16
// digits (64 bits); without one the digits are read as pairs, one byte each. A group
// gives its ceil(digits / 2) low bytes, most significant first, bytes below 0x20 as "?";
// a pair gives its byte unchanged, 0x00 included. Every number goes into the decimal
// text followed by a space.
HexFieldConversion convertHexField(std::string_view hex);
// Decimal field: space-separated unsigned 64-bit numbers. A number followed by a space
// becomes at least two hex digits and a space (256 -> "100 "); the last number, when no
// space follows it, becomes its non-zero bytes as pairs without a space (256 -> "0100",
// 0 -> nothing).
DecFieldConversion convertDecField(std::string_view dec);
// Text field: each byte of the text as "41 " and "65 ".
TextFieldConversion convertTextField(std::string_view text);

// A field's bytes for a terminal: bytes below 0x20, from 0x7F up and the backslash as
// \xHH, everything else as it is.
std::string escapedBytes(std::string_view bytes);

enum class TranslatorField { Hex = 0, Dec = 1, Text = 2 };

// The translator's three fields and their colours, the same for the window and the
// command line. A field turns red on invalid input and back to normal on valid input or
// when a conversion from another field writes it.
class HexDecTranslator {
public:
    // The user set the field's text: converts it and writes the other two fields.
    // Returns false when the input is invalid (the field is red).
    bool type(TranslatorField field, std::string_view text);

    const std::string& field(TranslatorField f) const { return m_fields[index(f)]; }
    bool isRed(TranslatorField f) const { return m_red[index(f)]; }

private:
    static std::size_t index(TranslatorField f) { return static_cast<std::size_t>(f); }
    void write(TranslatorField f, std::string text);

    std::array<std::string, 3> m_fields;
    std::array<bool, 3> m_red{};
};

} // namespace lumo::tools
