/*
 * Reads the single numeric value of a received bus message. numericValue picks the value's form
 * and offset from the message kind; for Extended messages it takes the form from the name tables'
 * value type. It bounds every read by both the received count and the message's length byte.
 * NumericValue::value widens the stored raw bits to a double. isIntactMessage checks the length
 * and check sum separately.
 */
#include "bus/MessageValues.h"

#include "base/NameTables.h"
#include "bus/BusMessage.h"

#include <algorithm>

namespace lumo::bus {

std::optional<std::uint8_t> extendedValueType(const base::NameTables& tables, std::uint32_t eid)
{
    // Only EIDs present in both tables count: 5 types and 4 descriptions give 4 entries, so EID 4
    // is refused.
    const std::size_t entries = std::min(tables.extendedTypes.size(), tables.extendedDescriptions.size());
    if (eid < 1 || eid >= entries)
        return std::nullopt;
    return tables.extendedTypes[eid];
}

const std::string* devTypeName(const base::NameTables& tables, std::int32_t code)
{
    const std::string* name = nullptr;
    // There is no early exit, so a later entry with the same code replaces an earlier one.
    for (const auto& e : tables.devTypes)
        if (e.code == code)
            name = &e.name;
    return name;
}

double NumericValue::value() const
{
    switch (form) {
    // raw holds the single's bit pattern, so it is reinterpreted rather than converted.
    case ValueForm::Single: return static_cast<double>(singleFromBits(raw));
    case ValueForm::Byte:
    case ValueForm::Unsigned: break;
    }
    return static_cast<double>(raw);
}

std::optional<NumericValue> numericValue(const std::uint8_t* bytes, std::size_t count,
                                         const base::NameTables& tables)
{
    if (count <= posDelka)
        return std::nullopt;
    // Value bytes must lie before the check byte and have been received.
    const std::size_t dataEnd = std::min<std::size_t>(count, bytes[posDelka] > 0 ? bytes[posDelka] - 1u : 0u);
    // Example: a length byte of 10 with 12 bytes received gives dataEnd 9, so a one-byte value at
    // 6 fits (7 ≤ 9) and the check byte at 9 is never read as data. A length byte of 0 gives 0,
    // and nothing fits.
    auto fits = [dataEnd](std::size_t from, std::size_t width) { return from + width <= dataEnd; };

    NumericValue v;
    v.kind = bytes[posKind];
    std::size_t at = 0;
    switch (v.kind) {
    case kindByte:
        v.form = ValueForm::Byte;
        at = posValue;
        break;
    case kindDouble:
        v.form = ValueForm::Single;
        at = posValue;
        break;
    case kindLong:
        v.form = ValueForm::Unsigned;
        at = posValue;
        break;
    case kindExtended: {
        if (!fits(posExtendedEid, kExtendedEid.width))
            return std::nullopt;
        const std::uint32_t eid = readUnsigned(bytes + posExtendedEid, kExtendedEid.width, kExtendedEid.order);
        const auto type = extendedValueType(tables, eid);
        if (!type)
            return std::nullopt;
        switch (*type) {
        case kindByte: v.form = ValueForm::Byte; break;
        case kindDouble: v.form = ValueForm::Single; break;
        case kindLong: v.form = ValueForm::Unsigned; break;
        default: return std::nullopt;
        }
        v.id = static_cast<std::uint16_t>(eid);
        at = posExtendedValue;
        break;
    }
    default: return std::nullopt;
    }

    // Extended messages use their own wide field layout whatever the entry's form; a Byte form
    // reads one byte and ignores the width.
    const FieldWidth wide = v.kind == kindExtended ? kExtendedWideValue
                            : v.form == ValueForm::Single ? kDoubleValue
                                                          : kLongValue;
    const std::size_t width = v.form == ValueForm::Byte ? 1 : wide.width;
    if (!fits(at, width))
        return std::nullopt;
    if (v.kind != kindExtended)
        v.id = bytes[posValueId];
    v.raw = v.form == ValueForm::Byte ? bytes[at] : readUnsigned(bytes + at, width, wide.order);
    return v;
}

bool isIntactMessage(const std::uint8_t* bytes, std::size_t count)
{
    if (count <= posDelka)
        return false;
    const std::size_t delka = bytes[posDelka];
    if (delka < kMinMessageLength || delka > count)
        return false;
    // The sum covers the delka-1 bytes before the check byte.
    return MessageCheckSum(bytes, delka - 1) == bytes[delka - 1];
}

} // namespace lumo::bus
