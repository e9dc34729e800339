#include "log/RenderedText.h"

#include "base/Utf8Text.h"
#include "log/MessageRenderer.h"

#include <cstdint>
#include <cstring>

namespace lumo::log {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// 0x80 in each byte of w that equals the byte repeated in `pattern`, 0 in the others.
std::uint64_t bytesEqual(std::uint64_t w, std::uint64_t pattern)
{
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    const std::uint64_t x = w ^ pattern;
    return ~(((x & kLow7) + kLow7) | x | kLow7);
}

// True when every run of the message line `text` (no time column) shows exactly as the
// line has it, each with the one space that follows it in the line: the words are
// single-spaced, nothing is trimmed or taken out, and no run ends inside a word but a
// label's, whose value follows it directly. A line of the renderer is that unless it
// holds a quoted stretch (markers, free text from the message), bytes that are not
// UTF-8, a run of spaces, or an unknown sub-command ("?<0x12>:" is cut after the ">").
bool spacedAsShown(std::string_view text, std::string& scratch)
{
    const std::size_t n = text.size();
    if (n == 0 || text.front() == ' ' || text.back() == ' ')
        return false;
    // Eight bytes at a time: markers, two spaces in a row, bytes above ASCII.
    constexpr std::uint64_t kSpaces = 0x2020202020202020ULL, kMarkers = 0x0101010101010101ULL * TextMarker;
    std::uint64_t high = 0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, text.data() + i, 8);
        const std::uint64_t spaces = bytesEqual(w, kSpaces);
        if (bytesEqual(w, kMarkers) != 0 || (spaces & (spaces >> 8)) != 0 ||
            (i > 0 && text[i - 1] == ' ' && text[i] == ' '))
            return false;
        high |= w;
    }
    for (; i < n; ++i) {
        const char c = text[i];
        if (c == TextMarker || (c == ' ' && text[i - 1] == ' '))
            return false;
        high |= static_cast<unsigned char>(c);
    }
    const bool ascii = (high & 0x8080808080808080ULL) == 0;
    return text.find("?<0x") == npos && (ascii || base::validUtf8(text, scratch));
}

} // namespace

void RenderedText::shownText(std::string_view text, std::string& out)
{
    // A time column ("[+0:00:12.345] ") shows as written when it holds no marker.
    std::size_t column = 0;
    if (text.starts_with('[')) {
        const auto close = text.find("] ");
        if (close != npos)
            column = close + 2;
    }
    const std::string_view message = text.substr(column);
    if (text.substr(0, column).find(TextMarker) == npos && spacedAsShown(message, m_valid) &&
        lineKindOf(message) == LineKind::Message) {
        out.assign(text);
        // The space that ends the check field's run.
        out.push_back(' ');
        return;
    }
    m_cutter.cut(text, m_cut);
    out.swap(m_cut.text);
}

} // namespace lumo::log
