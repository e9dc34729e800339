/*
 * Converts between the translator's hex, decimal and text fields. Each convert function reads at
 * most kToolTextLimit bytes of its input and parses it digit by digit into 64-bit values. It then
 * builds the two other texts and cuts each of them to the same limit. HexDecTranslator holds the
 * three field texts and their red flags. Its type() stores the typed text, runs the matching
 * conversion and, on success, writes the other two fields through write(), which also clears their
 * red flag.
 */
#include "tools/HexDecTranslator.h"

#include "base/HexText.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace lumo::tools {

namespace {

using Value = std::uint64_t;

// Only the input is limited here. The outputs can grow past the limit (255 text bytes give 765
// characters of hex) and are cut afterwards by cut().
std::string_view firstBytes(std::string_view text) { return text.substr(0, std::min(text.size(), kToolTextLimit)); }

void cut(std::string& text)
{
    if (text.size() > kToolTextLimit)
        text.resize(kToolTextLimit);
}

// The `count` low-order bytes of v, most significant first; bytes below 0x20 as "?".
void appendLowBytes(std::string& out, Value v, unsigned count)
{
    // Counts b down from count - 1 to 0 so the most significant byte comes first; the b < 8 test
    // gives 0 for positions beyond the 64-bit value.
    for (unsigned b = count; b-- > 0;) {
        const auto byte = static_cast<std::uint8_t>(b < 8 ? v >> (8 * b) : 0);
        out.push_back(byte < 0x20 ? '?' : static_cast<char>(byte));
    }
}

// v in upper-case hex, at least two digits.
std::string hexDigits(Value v)
{
    std::string reversed;
    do {
        // Digits come out least significant first and are reversed on return; the do-while gives
        // "0" for v == 0, which is then padded to "00".
        reversed.push_back("0123456789ABCDEF"[v & 0x0F]);
        v >>= 4;
    } while (v != 0);
    if (reversed.size() < 2)
        reversed.push_back('0');
    return {reversed.rbegin(), reversed.rend()};
}

} // namespace

HexFieldConversion convertHexField(std::string_view hexField)
{
    const std::string_view src = firstBytes(hexField);
    // One space anywhere switches the whole field to group mode: "4142" gives "65 66 " and "AB",
    // while "4142 " gives "16706 " and also "AB".
    const bool groups = src.find(' ') != std::string_view::npos;
    HexFieldConversion out;
    Value v = 0;
    unsigned k = 0;
    auto emitGroup = [&] {
        out.dec += std::to_string(v) + ' ';
        appendLowBytes(out.text, v, (k + 1) / 2);
        v = 0;
        k = 0;
    };
    for (char c : src) {
        if (c == ' ') {
            if (k > 0)
                emitGroup();
            continue;
        }
        const int digit = base::hexDigitValue(c);
        // A seventeenth digit in one group would overflow 64 bits, so the whole field is rejected;
        // in pair mode k never passes 2.
        if (digit < 0 || k == 16)
            return {false, {}, {}};
        v = v * 16 + static_cast<unsigned>(digit);
        ++k;
        // In pair mode the byte goes into the text as it is, even 0x00 or a control byte.
        if (!groups && k == 2) {
            out.dec += std::to_string(v) + ' ';
            out.text.push_back(static_cast<char>(v));
            v = 0;
            k = 0;
        }
    }
    // Flushes an odd last digit in pair mode, or the last group: "414" gives "65 4 " and "A?".
    if (k > 0)
        emitGroup();
    cut(out.dec);
    cut(out.text);
    return out;
}

DecFieldConversion convertDecField(std::string_view decField)
{
    const std::string_view src = firstBytes(decField);
    constexpr Value kMax = std::numeric_limits<Value>::max();
    DecFieldConversion out;
    Value v = 0;
    unsigned k = 0;
    for (char c : src) {
        if (c == ' ') {
            if (k > 0) {
                // A number ended by a space becomes at least two hex digits plus ceil(digits / 2)
                // low bytes of text: 256 gives "100 " and two bytes.
                const std::string h = hexDigits(v);
                out.hex += h + ' ';
                appendLowBytes(out.text, v, static_cast<unsigned>((h.size() + 1) / 2));
                v = 0;
                k = 0;
            }
            continue;
        }
        if (c < '0' || c > '9')
            return {false, {}, {}};
        const auto digit = static_cast<Value>(c - '0');
        // Rejects before multiplying, because v * 10 + digit fits only while v <= (max - digit) /
        // 10; 18446744073709551615 is accepted and 18446744073709551616 is not.
        if (v > (kMax - digit) / 10)
            return {false, {}, {}};
        v = v * 10 + digit;
        ++k;
    }
    if (k > 0) {
        unsigned count = 0;
        // Counts the bytes up to the highest non-zero one: 256 gives 2, and 0 gives 0, so no hex
        // or text is written at all.
        for (Value rest = v; rest != 0; rest >>= 8)
            ++count;
        for (unsigned b = count; b-- > 0;)
            base::appendHex2(out.hex, static_cast<std::uint8_t>(v >> (8 * b)));
        appendLowBytes(out.text, v, count);
    }
    cut(out.hex);
    cut(out.text);
    return out;
}

// Every byte is accepted here, so this conversion never fails; each byte adds three characters to
// the hex text and up to four to the decimal text.
TextFieldConversion convertTextField(std::string_view text)
{
    TextFieldConversion out;
    for (char c : firstBytes(text)) {
        const auto byte = static_cast<std::uint8_t>(c);
        base::appendHex2(out.hex, byte);
        out.hex.push_back(' ');
        out.dec += std::to_string(byte) + ' ';
    }
    cut(out.hex);
    cut(out.dec);
    return out;
}

std::string escapedBytes(std::string_view bytes)
{
    std::string out;
    for (char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        // The backslash is escaped too, so a literal backslash can't be read as the start of an
        // \xHH sequence.
        if (b < 0x20 || b >= 0x7F || c == '\\') {
            out += "\\x";
            base::appendHex2(out, b);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

bool HexDecTranslator::type(TranslatorField field, std::string_view text)
{
    // The typed text is stored before the conversion, so the field keeps the user's text even when
    // it is invalid.
    m_fields[index(field)] = std::string(text);
    switch (field) {
    case TranslatorField::Hex: {
        HexFieldConversion c = convertHexField(text);
        // Invalid input leaves the two other fields and their colours as they were.
        m_red[index(field)] = !c.valid;
        if (!c.valid)
            return false;
        write(TranslatorField::Dec, std::move(c.dec));
        write(TranslatorField::Text, std::move(c.text));
        return true;
    }
    case TranslatorField::Dec: {
        DecFieldConversion c = convertDecField(text);
        m_red[index(field)] = !c.valid;
        if (!c.valid)
            return false;
        write(TranslatorField::Text, std::move(c.text));
        write(TranslatorField::Hex, std::move(c.hex));
        return true;
    }
    case TranslatorField::Text: {
        TextFieldConversion c = convertTextField(text);
        write(TranslatorField::Dec, std::move(c.dec));
        write(TranslatorField::Hex, std::move(c.hex));
        return true;
    }
    }
    // Reached only for a value outside the three enumerators.
    return true;
}

void HexDecTranslator::write(TranslatorField f, std::string text)
{
    // A field written by a conversion is no longer red, whatever it held before.
    m_fields[index(f)] = std::move(text);
    m_red[index(f)] = false;
}

} // namespace lumo::tools
