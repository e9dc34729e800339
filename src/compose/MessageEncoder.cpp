#include "compose/MessageEncoder.h"

#include "base/HexText.h"
#include "bus/BusMessage.h"
#include "bus/SingleFloat.h"
#include "compose/ExtendedEntries.h"
#include "compose/GridLayouts.h"
#include "compose/ValueSyntax.h"

#include <cfloat>
#include <charconv>
#include <cmath>

namespace lumo::compose {

namespace {

// Widest "name(n)" an extended parameter can have and still fit in a message.
constexpr int kMaxCountedWidth = static_cast<int>(bus::kMaxMessageLength) - 9;

// The title of the column that takes device-type names (cfgID's field).
std::string_view deviceTypeTitle() { return bus::findSubCommand(bus::cfgID)->params.front().title; }

// The form of a wide or text field; nothing for a field of one byte.
std::optional<ColumnCodec> fieldCodec(const bus::FieldSpec& f, int textBytes)
{
    using bus::ByteOrder;
    switch (f.type) {
    case bus::FieldType::Wide: {
        if (f.value == bus::ValueKind::Single)
            return ColumnCodec{ColumnForm::Single, 4};
        const bool high = f.width.order == ByteOrder::HighFirst;
        if (f.width.width == 2)
            return ColumnCodec{high ? ColumnForm::HighFirst16 : ColumnForm::LowFirst16, 2};
        return ColumnCodec{high ? ColumnForm::HighFirst32 : ColumnForm::LowFirst32, 4};
    }
    case bus::FieldType::TextZero: return ColumnCodec{ColumnForm::TextZero, textBytes + 1};
    case bus::FieldType::TextFixed:
        return ColumnCodec{ColumnForm::Mode, std::max<int>(textBytes, static_cast<int>(f.width.width))};
    case bus::FieldType::Text: return ColumnCodec{ColumnForm::Text, textBytes};
    default: return std::nullopt;
    }
}

// The field of `fields` in column c when the first of them stands in column `first`.
const bus::FieldSpec* fieldInColumn(const std::vector<bus::FieldSpec>& fields, int first, int c)
{
    const int i = c - first;
    return i >= 0 && i < static_cast<int>(fields.size()) ? &fields[static_cast<std::size_t>(i)] : nullptr;
}

// The number a column holds: the cell's hex number or 'x' form, replaced by the code of
// a name where column 5 or a "DevType" column takes names.
std::optional<std::int64_t> columnNumber(const ParamGrid& grid, const base::NameTables& tables, int column)
{
    const std::string& text = grid.value(column);
    std::optional<std::int64_t> number;
    if (const auto n = cellNumber(text))
        number = *n;
    const auto kind = bus::KindCode(grid.kind());
    if (column == colParams) {
        if (kind == bus::kindConfig || kind == bus::kindConfigAnswer) {
            if (const auto code = bus::SubCommandCode(text))
                number = *code;
        } else if (kind == bus::kindQuestion) {
            if (const auto code = bus::QuestionTypeCode(text))
                number = *code;
        } else if (kind == bus::kindExtended) {
            if (const auto eid = extendedEid(tables, text))
                number = *eid;
        }
    } else if (column == colParams + 1 && grid.title(column) == deviceTypeTitle()) {
        for (const auto& entry : tables.devTypes) {
            if (entry.name == text) {
                number = entry.code;
                break;
            }
        }
    }
    return number;
}

// A number for a "name(n)" column: decimal, or hex after a leading "$".
std::optional<std::uint64_t> countedNumber(std::string_view text)
{
    if (!text.empty() && text.front() == '$') {
        text.remove_prefix(1);
        std::uint64_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
        if (text.empty() || error != std::errc() || end != text.data() + text.size())
            return std::nullopt;
        return value;
    }
    const auto value = parseDecimalInteger(text);
    if (!value || *value < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(*value);
}

class Writer {
public:
    void token(const bus::Bytes& bytes)
    {
        if (bytes.empty())
            return;
        for (std::uint8_t b : bytes) {
            base::appendHex2(m_text, b);
            m_sum += b;
        }
        m_text.push_back(' ');
    }
    void mark(const char* marker)
    {
        m_text += marker;
        m_good = false;
    }
    void markBad() { m_good = false; }
    std::string& text() { return m_text; }
    std::uint8_t sum() const { return static_cast<std::uint8_t>(m_sum & 0xFF); }
    bool good() const { return m_good; }

private:
    std::string m_text;
    unsigned m_sum = 0;
    bool m_good = true;
};

bus::Bytes textBytes(const std::string& text) { return bus::Bytes(text.begin(), text.end()); }

bus::Bytes unsignedBytes(std::uint64_t value, int width, bus::ByteOrder order)
{
    bus::Bytes out;
    for (int i = 0; i < width; ++i) {
        const int shiftIndex = order == bus::ByteOrder::LowFirst ? i : width - 1 - i;
        out.push_back(shiftIndex < 8 ? static_cast<std::uint8_t>(value >> (8 * shiftIndex)) : 0);
    }
    return out;
}

void encodeColumn(Writer& out, const ParamGrid& grid, const base::NameTables& tables, int column)
{
    const ColumnCodec codec = columnCodec(grid, tables, column);
    const std::string& text = grid.value(column);
    auto ranged = [&](std::int64_t max) -> std::optional<std::uint32_t> {
        const auto number = columnNumber(grid, tables, column);
        if (!number || *number < 0 || *number > max)
            return std::nullopt;
        return static_cast<std::uint32_t>(*number);
    };
    switch (codec.form) {
    case ColumnForm::None:
        return;
    case ColumnForm::Byte:
        if (const auto v = ranged(0xFF))
            out.token({static_cast<std::uint8_t>(*v)});
        else
            out.mark(kMarkByte);
        return;
    case ColumnForm::HighFirst16:
    case ColumnForm::LowFirst16: {
        const auto order = codec.form == ColumnForm::HighFirst16 ? bus::ByteOrder::HighFirst : bus::ByteOrder::LowFirst;
        if (const auto v = ranged(0xFFFF))
            out.token(unsignedBytes(*v, 2, order));
        else
            out.mark(kMark16);
        return;
    }
    case ColumnForm::LowFirst32:
    case ColumnForm::HighFirst32: {
        std::optional<std::uint32_t> v;
        if (codec.decimal) {
            const auto d = parseDecimalInteger(text);
            if (d && *d >= 0 && *d <= 0xFFFFFFFFll)
                v = static_cast<std::uint32_t>(*d);
        } else {
            v = ranged(0xFFFFFFFFll);
        }
        const auto order = codec.form == ColumnForm::HighFirst32 ? bus::ByteOrder::HighFirst : bus::ByteOrder::LowFirst;
        if (v)
            out.token(unsignedBytes(*v, 4, order));
        else
            out.mark(kMark32);
        return;
    }
    case ColumnForm::Single: {
        // A text that is no number goes out as 0.0, without a marker but not as good. A
        // number the single cannot hold (it would reach the device as an infinity) is out
        // of range, as a Long's is; below FLT_MAX plus half its step it rounds to FLT_MAX.
        const auto x = parseDecimalReal(text);
        if (!x)
            out.markBad();
        static const double kSingleLimit = static_cast<double>(FLT_MAX) + std::ldexp(1.0, 103);
        if (x && !(std::fabs(*x) < kSingleLimit))
            out.mark(kMark32);
        else
            out.token(unsignedBytes(bus::SingleToBits(x.value_or(0.0)), 4, bus::ByteOrder::LowFirst));
        return;
    }
    case ColumnForm::Counted: {
        const auto v = countedNumber(text);
        const bool fits = v && (codec.width >= 8 || *v < (std::uint64_t{1} << (8 * codec.width)));
        if (fits)
            out.token(unsignedBytes(*v, codec.width, bus::ByteOrder::HighFirst));
        else
            out.mark(kMarkCounted);
        return;
    }
    case ColumnForm::TextZero: {
        // The text ends at its first zero byte on the device and in copy back: one inside
        // it goes out as typed, not good.
        bus::Bytes bytes = textBytes(text);
        if (text.find('\0') != std::string::npos)
            out.markBad();
        bytes.push_back(0);
        out.token(bytes);
        return;
    }
    case ColumnForm::Mode: {
        // Zero-padded, so a zero byte may only be followed by more of them.
        bus::Bytes bytes = textBytes(text);
        const auto zero = text.find('\0');
        const bool fits = bytes.size() < bus::kCfgOpenFileModeWidth;
        if (!fits || (zero != std::string::npos && text.find_first_not_of('\0', zero) != std::string::npos))
            out.markBad();
        if (fits)
            bytes.resize(bus::kCfgOpenFileModeWidth, 0);
        out.token(bytes);
        return;
    }
    case ColumnForm::Text:
        out.token(textBytes(text));
        return;
    }
}

} // namespace

ColumnCodec columnCodec(const ParamGrid& grid, const base::NameTables& tables, int column)
{
    const bus::KindInfo* kind = bus::findKind(grid.kind());
    const bus::SubCommandInfo* sub = bus::findSubCommand(grid.value(colParams));
    const int textBytes = static_cast<int>(grid.value(column).size());
    // Byte orders as the devices take them (the bus model's fields): cfgID "DevType",
    // cfgWriteLumoVar "Value" and cfgRandChangeID "RandID" high byte first, the Long,
    // Double and Extended values low byte first. The log reads the device type of a
    // received cfgID answer low byte first, as devices send it there; both orders are
    // what the bus speaks, and neither side may follow the other.
    const bus::FieldSpec* kindField = kind ? fieldInColumn(kind->params, colParams, column) : nullptr;
    const bus::FieldSpec* subField = sub ? fieldInColumn(sub->params, colParams + 1, column) : nullptr;
    const auto kindForm = kindField ? fieldCodec(*kindField, textBytes) : std::nullopt;
    const auto subForm = subField ? fieldCodec(*subField, textBytes) : std::nullopt;
    // A sub-command named in column 5 gives its wide and text columns their form whatever
    // the kind; a kind's own wide column (the Long and Double value) comes first, except
    // before cfgID's device type.
    if (subForm && (!kindForm || sub->code == bus::cfgID))
        return *subForm;
    if (kindForm)
        return *kindForm;
    if (column > colParams && kind && kind->code == bus::kindExtended) {
        const auto entry = extendedEntry(tables, grid.value(colParams));
        if (!entry)
            return {ColumnForm::None, 0};
        const std::uint8_t type = tables.extendedTypes[static_cast<std::size_t>(*entry)];
        if (type == extDouble)
            return column == colExtendedValue ? ColumnCodec{ColumnForm::Single, 4} : ColumnCodec{ColumnForm::None, 0};
        if (type == extLong) {
            if (column != colExtendedValue)
                return {ColumnForm::None, 0};
            return {ColumnForm::LowFirst32, 4, !textInParentheses(grid.title(colExtendedValue)).empty()};
        }
        const std::string_view width = textInParentheses(grid.title(column));
        if (!width.empty()) {
            const auto n = parseDecimalInteger(width);
            if (n && *n >= 0 && *n <= kMaxCountedWidth)
                return {ColumnForm::Counted, static_cast<int>(*n)};
        }
        return {ColumnForm::Byte, 1};
    }
    return {ColumnForm::Byte, 1};
}

EncodedMessage EncodeMessage(ParamGrid& grid, const base::NameTables& tables, int editedColumn)
{
    Writer out;
    // A kind name that matches no kind (copy back of an unknown code) gives no kind byte.
    if (const auto code = bus::KindCode(grid.kind()))
        out.token({*code});
    for (int c = 1; c < grid.lastColumn(); ++c)
        encodeColumn(out, grid, tables, c);
    const std::uint8_t sum = out.sum();
    if (editedColumn != grid.lastColumn())
        grid.setValue(grid.lastColumn(), base::hex2(sum));
    EncodedMessage result;
    result.text = std::move(out.text());
    base::appendHex2(result.text, sum);
    result.good = out.good();
    return result;
}

} // namespace lumo::compose
