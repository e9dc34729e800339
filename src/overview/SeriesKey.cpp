/*
 * Converts series keys to and from "SENDER:KIND:ID" text and builds display titles.
 * parseSeriesSpec splits on exactly two colons, then checks the kind, the sender and the ID in
 * that order, and reports only the first failure through fail. formatSeriesSpec writes the form
 * that parseSeriesSpec reads. seriesTitle adds the name and value name from an Extended entry's
 * description in the name tables.
 */
#include "overview/SeriesKey.h"

#include "base/HexText.h"
#include "base/NameTables.h"
#include "bus/BusMessage.h"
#include "bus/MessageValues.h"

namespace lumo::overview {

namespace {

bool isSeriesKind(std::uint8_t kind)
{
    return kind == bus::kindByte || kind == bus::kindDouble || kind == bus::kindLong || kind == bus::kindExtended;
}

// Writes the reason only when the caller passed an error string, and always returns nothing, so
// that callers can return its result directly.
std::optional<SeriesKey> fail(std::string* error, std::string_view text, const char* why)
{
    if (error) {
        *error = "Neplatná řada \"";
        *error += text;
        *error += "\": ";
        *error += why;
    }
    return std::nullopt;
}

// The i-th ";"-separated field of an Extended description (1 = the name).
std::string_view descriptionField(std::string_view d, int index)
{
    // Skips index-1 separators. For "Teplota;°C", index 2 gives "°C"; a text with too few fields
    // gives an empty view.
    for (int i = 1; i < index; ++i) {
        const auto sep = d.find(';');
        if (sep == std::string_view::npos)
            return {};
        d.remove_prefix(sep + 1);
    }
    return d.substr(0, d.find(';'));
}

} // namespace

std::string formatSeriesSpec(const SeriesKey& key)
{
    std::string s;
    base::appendHex2(s, key.sender);
    s += ':';
    s += bus::KindName(key.kind);
    s += ':';
    // Extended IDs are 16-bit, so the high byte comes first and gives four digits. Other kinds
    // write only the low byte, so id 1 gives "01".
    if (key.kind == bus::kindExtended)
        base::appendHex2(s, static_cast<std::uint8_t>(key.id >> 8));
    base::appendHex2(s, static_cast<std::uint8_t>(key.id));
    return s;
}

std::optional<SeriesKey> parseSeriesSpec(std::string_view text, std::string* error)
{
    const auto first = text.find(':');
    const auto second = first == std::string_view::npos ? first : text.find(':', first + 1);
    // Requires exactly two colons: both "21:Double" and "21:Double:01:x" fail here. When there is
    // no first colon, second is also npos.
    if (second == std::string_view::npos || text.find(':', second + 1) != std::string_view::npos)
        return fail(error, text, "čekám ODKUD:DRUH:ID, např. 21:Double:01");
    const std::string_view senderText = text.substr(0, first);
    const std::string_view kindText = text.substr(first + 1, second - first - 1);
    const std::string_view idText = text.substr(second + 1);

    SeriesKey key;
    const auto kind = bus::KindCode(kindText);
    if (!kind || !isSeriesKind(*kind))
        return fail(error, text, "druh musí být Byte, Double, Long nebo Extended");
    key.kind = *kind;
    const auto sender = base::parseHexDigits(senderText);
    // The width is checked on the text, so "021" is refused even though its value fits in a byte.
    if (!sender || senderText.size() > 2)
        return fail(error, text, "odesílatel musí být jeden bajt v šestnáctkové soustavě");
    key.sender = static_cast<std::uint8_t>(*sender);
    // An Extended ID takes up to four digits and other kinds take two, so "40:Extended:3" is
    // accepted. The width check keeps the cast below within 16 bits.
    const std::size_t idDigits = key.kind == bus::kindExtended ? 4 : 2;
    const auto id = base::parseHexDigits(idText);
    if (!id || idText.size() > idDigits)
        return fail(error, text,
                    key.kind == bus::kindExtended ? "EID musí mít nejvýš čtyři šestnáctkové číslice"
                                                  : "ID musí být jeden bajt v šestnáctkové soustavě");
    key.id = static_cast<std::uint16_t>(*id);
    return key;
}

std::string seriesTitle(const SeriesKey& key, const base::NameTables& tables)
{
    std::string title = formatSeriesSpec(key);
    // Only an Extended key whose EID has a value type in the tables gets names; every other key
    // returns the plain spec.
    if (key.kind != bus::kindExtended || !bus::extendedValueType(tables, key.id))
        return title;
    const std::string_view description = tables.extendedDescriptions[key.id];
    const std::string_view name = descriptionField(description, 1);
    const std::string_view valueName = descriptionField(description, 2);
    // An empty field is left out: a description with only a name gets no brackets.
    if (!name.empty()) {
        title += ' ';
        title += name;
    }
    if (!valueName.empty()) {
        title += " [";
        title += valueName;
        title += ']';
    }
    return title;
}

} // namespace lumo::overview
