/*
 * Provides byte-level UTF-8 helpers: a strict check of one sequence, a decoder, counting code
 * points, moving between columns and code points, and a whole-text check that repairs.
 * utf8SequenceLength holds the only rule of well-formedness; validUtf8 builds on it, and
 * utf8CodePoint expects a length it has already given.
 */
#include "base/Utf8Text.h"

namespace lumo::base {

namespace {

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

} // namespace

std::size_t utf8SequenceLength(std::string_view s, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    std::size_t n = 0;
    // The narrowed second-byte ranges reject overlong forms (E0 below A0, F0 below 90), surrogates
    // (ED above 9F) and code points above U+10FFFF (F4 above 8F).
    unsigned char lo = 0x80, hi = 0xBF; // the second byte's range
    // C0 and C1 could only start overlong forms and F5 to FF nothing valid, so they fall through
    // to return 0.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0)
            lo = 0xA0;
        if (c == 0xED)
            hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0)
            lo = 0x90;
        if (c == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    // The length is checked before any continuation byte is read, so a sequence cut short by the
    // end gives 0 without reading past s.
    if (i + n > s.size() || byte(i + 1) < lo || byte(i + 1) > hi)
        return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    return n;
}

char32_t utf8CodePoint(std::string_view s, std::size_t i, std::size_t n)
{
    const auto c = static_cast<unsigned char>(s[i]);
    // The payload bits of the lead byte: 7, 5, 4 or 3 of them.
    static constexpr unsigned char kLeadMask[] = {0x7F, 0x1F, 0x0F, 0x07};
    // Example: for C3 A9, 0xC3 & 0x1F is 3, then (3 << 6) | 0x29 is 0xE9, which is U+00E9.
    char32_t cp = c & kLeadMask[n - 1];
    for (std::size_t k = 1; k < n; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return cp;
}

std::size_t utf8Length(std::string_view s)
{
    std::size_t n = 0;
    // Malformed bytes that are not continuation bytes each count as one code point.
    for (char c : s)
        n += !isContinuation(c);
    return n;
}

std::size_t utf8ColumnOfChar(std::string_view text, std::size_t chars)
{
    std::size_t i = 0;
    // Each step passes one lead byte and its continuation bytes. For "čx" (C4 8D 78) with chars 1
    // the result is 2.
    while (i < text.size() && chars > 0) {
        ++i;
        while (i < text.size() && isContinuation(text[i]))
            ++i;
        --chars;
    }
    return i;
}

std::size_t utf8CharStart(std::string_view text, std::size_t column)
{
    if (column >= text.size())
        return column;
    // This stops at 0 even when text begins with continuation bytes.
    while (column > 0 && isContinuation(text[column]))
        --column;
    return column;
}

bool validUtf8(std::string_view s, std::string& fixed)
{
    const std::size_t n = s.size();
    // Length of the well-formed sequence at i, 0 when there is none.
    const auto sequence = [&](std::size_t i) -> std::size_t {
        return static_cast<unsigned char>(s[i]) < 0x80 ? 1 : utf8SequenceLength(s, i);
    };
    std::size_t i = 0;
    // The ASCII prefix needs no check, and when repair is needed it is copied in one piece.
    while (i < n && static_cast<unsigned char>(s[i]) < 0x80)
        ++i;
    bool ok = true;
    for (std::size_t j = i; j < n;) {
        const std::size_t len = sequence(j);
        if (len == 0) {
            ok = false;
            break;
        }
        j += len;
    }
    // The first pass only checks, so fixed stays untouched for valid text.
    if (ok)
        return true;
    fixed.assign(s.data(), i);
    while (i < n) {
        const std::size_t len = sequence(i);
        if (len == 0) {
            // Only the one bad byte is replaced and skipped. For E2 82 41 this gives U+FFFD,
            // U+FFFD, then "A".
            fixed += "\xEF\xBF\xBD";
            ++i;
        } else {
            fixed.append(s.data() + i, len);
            i += len;
        }
    }
    return false;
}

} // namespace lumo::base
