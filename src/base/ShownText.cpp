/*
 * Makes device or file text safe to show by walking it once. ASCII is handled byte by byte, other
 * bytes by whole UTF-8 sequences as utf8SequenceLength measures them, and any byte that is escaped
 * becomes \x plus two hex digits from appendHex2.
 */
#include "base/ShownText.h"

#include "base/HexText.h"
#include "base/Utf8Text.h"

namespace lumo::base {

namespace {

void escape(std::string& out, unsigned char c)
{
    out += "\\x";
    appendHex2(out, c);
}

} // namespace

std::string shownText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F)
                escape(out, c);
            else
                out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        const std::size_t n = utf8SequenceLength(text, i);
        // C2 80 to C2 9F encode the C1 controls U+0080 to U+009F. Both bytes are escaped, so C2 85
        // becomes \xC2\x85.
        const bool c1Control = n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        // A byte that starts no well-formed sequence is escaped alone. The scan resumes at the
        // next byte, which may itself start a valid sequence.
        if (n == 0 || c1Control) {
            const std::size_t bytes = c1Control ? 2 : 1;
            for (std::size_t k = 0; k < bytes; ++k)
                escape(out, static_cast<unsigned char>(text[i + k]));
            i += bytes;
            continue;
        }
        out.append(text.substr(i, n));
        i += n;
    }
    return out;
}

} // namespace lumo::base
