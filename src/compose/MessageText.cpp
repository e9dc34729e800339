/*
 * Turns a message text into bytes. The label is cut at its first colon, and readPairs walks the
 * rest, pairing hex digits into bytes, while a predicate decides which other characters may
 * separate them. sendBytes lets every character separate, so its reading cannot fail;
 * copyBackBytes allows only spaces and gives nothing otherwise.
 */
#include "compose/MessageText.h"

#include "base/HexText.h"

namespace lumo::compose {

std::string_view withoutLabel(std::string_view text)
{
    const auto colon = text.find(':');
    return colon == std::string_view::npos ? text : text.substr(colon + 1);
}

namespace {
// Hex digits in pairs; `separates` says whether a non-digit may stand between bytes.
template <class Separates>
std::optional<bus::Bytes> readPairs(std::string_view text, Separates separates)
{
    bus::Bytes out;
    int pending = -1; // a first digit waiting for its second
    for (char c : text) {
        const int digit = base::hexDigitValue(c);
        if (digit >= 0) {
            if (pending < 0) {
                pending = digit;
            } else {
                // A then 5 gives 10 * 16 + 5 = 165, the byte A5.
                out.push_back(static_cast<std::uint8_t>(pending * 16 + digit));
                pending = -1;
            }
            continue;
        }
        if (!separates(c))
            return std::nullopt;
        // A lone digit cut off by a separator is a byte of its own: in "1 2", the 1 becomes 01
        // before the 2 is read.
        if (pending >= 0) {
            out.push_back(static_cast<std::uint8_t>(pending));
            pending = -1;
        }
    }
    if (pending >= 0)
        out.push_back(static_cast<std::uint8_t>(pending));
    return out;
}
} // namespace

bus::Bytes sendBytes(std::string_view text)
{
    // The optional always holds bytes here, because readPairs returns nothing only when the
    // predicate refuses a character, and this one accepts all.
    return *readPairs(withoutLabel(text), [](char) { return true; });
}

std::optional<bus::Bytes> copyBackBytes(std::string_view text)
{
    return readPairs(withoutLabel(text), [](char c) { return c == ' '; });
}

} // namespace lumo::compose
