#include "compose/CopyBack.h"

#include "base/HexText.h"
#include "bus/BusMessage.h"
#include "bus/MessageValues.h"
#include "bus/SingleFloat.h"
#include "compose/ExtendedEntries.h"
#include "compose/GridLayouts.h"
#include "compose/MessageEncoder.h"
#include "compose/MessageText.h"
#include "compose/ValueSyntax.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace lumo::compose {

namespace {

class MessageBytes {
public:
    explicit MessageBytes(bus::Bytes bytes) : m_bytes(std::move(bytes)) {}
    // Byte i, when the text holds it.
    std::optional<int> operator[](std::size_t i) const
    {
        return i < m_bytes.size() ? std::optional<int>(m_bytes[i]) : std::nullopt;
    }
    std::size_t size() const { return m_bytes.size(); }
    const std::uint8_t* data() const { return m_bytes.data(); }
    int delka() const { return m_bytes[bus::posDelka]; }
    // The message's own length, when it is one and the text holds that many bytes.
    bool lengthHeld() const
    {
        const std::size_t d = m_bytes[bus::posDelka];
        return d >= bus::kMinMessageLength && d <= m_bytes.size();
    }
    // Where the check sum stands: by the message's own length when the text holds that
    // many bytes, else the text's last byte. Text fields end there.
    std::size_t checkSumAt() const
    {
        const std::size_t d = m_bytes[bus::posDelka];
        return d >= bus::kMinMessageLength && d <= m_bytes.size() ? d - 1 : m_bytes.size() - 1;
    }

private:
    bus::Bytes m_bytes;
};

bool in(int v, int lo, int hi) { return v >= lo && v <= hi; }

void resizeWithTitles(ParamGrid& grid, int columns, int titlesFrom)
{
    grid.setColCount(columns);
    grid.titleSequence(titlesFrom, "D");
}

// Config and ConfigAnswer: the sub-command's layout, then the data the counts announce.
void shapeSubCommand(ParamGrid& grid, const MessageBytes& b, const base::LocalTime& today)
{
    const auto code = static_cast<std::uint8_t>(*b[bus::posSubCommand]);
    grid.setValue(colParams, bus::SubCommandName(code));
    // Position in the sub-command table; a code outside it has no layout.
    const auto& table = bus::subCommandTable();
    const bus::SubCommandInfo* sub = bus::findSubCommand(code);
    applySubCommand(grid, sub ? static_cast<int>(sub - table.data()) : -1, today);
    if (!sub)
        return;
    const int delka = b.delka();
    const bus::FieldSpec* counted = countedDataField(*sub);
    const bool text = std::any_of(sub->params.begin(), sub->params.end(),
                                  [](const bus::FieldSpec& f) { return f.type == bus::FieldType::TextZero; });
    if (sub->code == bus::cfgHardware) {
        grid.setTitle(6, sub->params.front().title);
        if (in(delka, 8, 255))
            resizeWithTitles(grid, delka, 7);
    } else if (sub->code == bus::cfgWriteFile) {
        const int base = sub->baseLength;
        if (in(delka, base, 255)) {
            grid.setColCount(delka);
            grid.setValue(counted->position, lengthText(delka - base));
            const auto count = b[counted->position];
            if (count && *count + base <= 255) {
                resizeWithTitles(grid, *count + base, counted->position + 1);
                grid.setValue(colDelka, lengthText(*count + base));
            }
        }
    } else if (counted) {
        // The count and its data stand in the columns of their bytes.
        const auto count = b[counted->position];
        if (count && *count <= mostCountedData(*sub)) {
            resizeWithTitles(grid, *count + sub->baseLength, counted->position + 1);
            grid.setValue(colDelka, lengthText(*count + sub->baseLength));
        }
    } else if (text) {
        grid.setValue(colDelka, lengthText(delka));
    }
}

// Column 5 of an Extended: the entry's name where that reads back as the same EID.
std::string eidText(const base::NameTables& tables, std::uint32_t eid)
{
    if (eid >= 1 && eid < tables.extendedDescriptions.size()) {
        const std::string name(extendedEntryName(tables.extendedDescriptions[eid]));
        if (!name.empty() && extendedEid(tables, name) == eid)
            return name;
    }
    return base::hexNumber(eid, 2);
}

void shapeExtended(ParamGrid& grid, const MessageBytes& b, const base::NameTables& tables)
{
    if (b.size() < bus::posExtendedEid + bus::kExtendedEid.width)
        return;
    const std::uint32_t eid = bus::readUnsigned(b.data() + bus::posExtendedEid, bus::kExtendedEid.width, bus::kExtendedEid.order);
    grid.setValue(colParams, eidText(tables, eid));
    // "[k]" fields without a count read it from the count column.
    if (const auto count = b[bus::posExtendedValue])
        grid.setValue(colExtendedCount, base::hex2(static_cast<std::uint8_t>(*count)));
    const auto length = LayoutExtendedEntry(grid, tables, nullptr);
    const auto entry = extendedEntry(tables, grid.value(colParams));
    // A counted message whose length does not match its entry's fields: one data cell
    // per byte, so that nothing is lost.
    if (length && entry && tables.extendedTypes[static_cast<std::size_t>(*entry)] == extArray &&
        *length != b.delka() && b.delka() >= 9)
        resizeWithTitles(grid, b.delka() - 1, colExtendedData);
}

// A single-precision value as a cell the encoder reads back into the same four bytes:
// three decimals where they do (1.500, as the log shows values), else as many digits as
// it takes. Infinities and NaNs have no such text ("inf", "nan" encode as bad).
std::string singleText(const std::uint8_t* at)
{
    const double value = bus::BytesToSingle(at[0], at[1], at[2], at[3]);
    const std::uint32_t bits =
        static_cast<std::uint32_t>(at[0] | at[1] << 8 | at[2] << 16) | static_cast<std::uint32_t>(at[3]) << 24;
    std::array<char, 64> buffer{};
    std::string text;
    for (const auto& [format, precision] : {std::pair{std::chars_format::fixed, 3},
                                            std::pair{std::chars_format::general, 9},
                                            std::pair{std::chars_format::general, 17}}) {
        const auto [end, error] =
            std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format, precision);
        if (error != std::errc())
            continue;
        text.assign(buffer.data(), end);
        const auto back = parseDecimalReal(text);
        if (back && bus::SingleToBits(*back) == bits)
            return text;
    }
    return text;
}

std::string deviceTypeText(const base::NameTables& tables, std::uint32_t code)
{
    for (const auto& entry : tables.devTypes)
        if (entry.code == static_cast<std::int32_t>(code))
            return entry.name;
    return base::hexNumber(code, 4);
}

// Fills the columns from the bytes, each in its form; stops at the first column the
// text has no (whole) bytes for. The check-sum column gets the byte after the fields.
void fill(ParamGrid& grid, const MessageBytes& b, const base::NameTables& tables, bool subCommandByName = true)
{
    std::size_t p = 1;
    const std::size_t textEnd = b.checkSumAt();
    auto read = [&](int width, bus::ByteOrder order) -> std::optional<std::uint64_t> {
        if (p + static_cast<std::size_t>(width) > b.size())
            return std::nullopt;
        std::uint64_t v = 0;
        for (int i = 0; i < width; ++i) {
            const std::size_t at = order == bus::ByteOrder::HighFirst ? p + i : p + width - 1 - i;
            v = (v << 8) | b.data()[at];
        }
        p += static_cast<std::size_t>(width);
        return v;
    };
    auto textUpTo = [&](std::size_t end, bool zeroEnds) {
        std::string text;
        while (p < end && !(zeroEnds && b.data()[p] == 0))
            text.push_back(static_cast<char>(b.data()[p++]));
        if (zeroEnds && p < end)
            ++p; // the zero byte
        return text;
    };

    for (int c = 1; c < grid.lastColumn(); ++c) {
        const ColumnCodec codec = columnCodec(grid, tables, c);
        switch (codec.form) {
        case ColumnForm::None:
            continue;
        case ColumnForm::Byte: {
            const auto v = read(1, bus::ByteOrder::LowFirst);
            if (!v)
                return;
            const auto kind = bus::KindCode(grid.kind());
            if (c == colParams && subCommandByName && (kind == bus::kindConfig || kind == bus::kindConfigAnswer))
                grid.setValue(c, bus::SubCommandName(static_cast<std::uint8_t>(*v)));
            else
                grid.setValue(c, base::hex2(static_cast<std::uint8_t>(*v)));
            continue;
        }
        case ColumnForm::HighFirst16: {
            const auto v = read(2, bus::ByteOrder::HighFirst);
            if (!v)
                return;
            // Read high byte first, as the composer sends cfgID; a received answer from a
            // device that puts the low byte first keeps its bytes, shown as a number.
            const auto code = static_cast<std::uint32_t>(*v);
            grid.setValue(c, grid.title(c) == bus::findSubCommand(bus::cfgID)->params.front().title ? deviceTypeText(tables, code) : base::hexNumber(code, 4));
            continue;
        }
        case ColumnForm::LowFirst16: {
            const auto v = read(2, bus::ByteOrder::LowFirst);
            if (!v)
                return;
            grid.setValue(c, eidText(tables, static_cast<std::uint32_t>(*v)));
            continue;
        }
        case ColumnForm::LowFirst32:
        case ColumnForm::HighFirst32: {
            const auto v = read(4, codec.form == ColumnForm::LowFirst32 ? bus::ByteOrder::LowFirst
                                                                          : bus::ByteOrder::HighFirst);
            if (!v)
                return;
            const auto n = static_cast<std::uint32_t>(*v);
            grid.setValue(c, codec.decimal ? std::to_string(n) : base::hexNumber(n, 2));
            continue;
        }
        case ColumnForm::Single: {
            if (p + 4 > b.size())
                return;
            grid.setValue(c, singleText(b.data() + p));
            p += 4;
            continue;
        }
        case ColumnForm::Counted: {
            const auto width = static_cast<std::size_t>(codec.width);
            if (p + width > b.size())
                return;
            // The cell takes a 64-bit signed number: bytes beyond the last eight must be 0.
            bool fits = true;
            std::uint64_t v = 0;
            for (std::size_t i = 0; i < width; ++i) {
                const std::uint8_t byte = b.data()[p + i];
                if (i + 8 < width)
                    fits = fits && byte == 0;
                else
                    v = (v << 8) | byte;
            }
            if (fits && v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                grid.setValue(c, std::to_string(v));
            p += width;
            continue;
        }
        case ColumnForm::TextZero:
            if (p > textEnd)
                return;
            grid.setValue(c, textUpTo(textEnd, true));
            continue;
        case ColumnForm::Mode: {
            if (p + bus::kCfgOpenFileModeWidth > b.size())
                return;
            std::string mode;
            for (std::size_t i = 0; i < bus::kCfgOpenFileModeWidth && b.data()[p + i] != 0; ++i)
                mode.push_back(static_cast<char>(b.data()[p + i]));
            grid.setValue(c, mode);
            p += bus::kCfgOpenFileModeWidth;
            continue;
        }
        case ColumnForm::Text:
            if (p > textEnd)
                return;
            grid.setValue(c, textUpTo(textEnd, false));
            continue;
        }
    }
    // Bytes before the check sum that the layout has no column for (a device that says
    // more than the composer's layout of its message): one data column each, so that
    // none is lost.
    if (p < textEnd) {
        const int first = grid.lastColumn();
        const int extra = static_cast<int>(textEnd - p);
        grid.setColCount(grid.colCount() + extra);
        for (int i = 0; i < extra; ++i) {
            grid.setTitle(first + i, "D" + std::to_string(i));
            grid.setValue(first + i, base::hex2(b.data()[p++]));
        }
        grid.titleCrc();
    }
    if (p < b.size())
        grid.setValue(grid.lastColumn(), base::hex2(b.data()[p]));
}

// Whether the grid encodes the whole message's bytes again, every cell good; the check
// sum is left out, a wrong one shows as bad.
bool givesBack(const ParamGrid& grid, const MessageBytes& b, const base::NameTables& tables)
{
    ParamGrid trial = grid;
    const EncodedMessage encoded = EncodeMessage(trial, tables, trial.lastColumn());
    const bus::Bytes again = sendBytes(encoded.text);
    return encoded.good && again.size() == b.size() && std::equal(b.data(), b.data() + b.size() - 1, again.begin());
}

} // namespace

bool CopyBack(ParamGrid& grid, std::string_view text, const base::NameTables& tables, int devId,
              const base::LocalTime& today)
{
    auto bytes = copyBackBytes(text);
    if (!bytes || bytes->size() < bus::kMinMessageLength)
        return false;
    const MessageBytes b(std::move(*bytes));
    const auto code = static_cast<std::uint8_t>(*b[bus::posKind]);
    LayoutKind(grid, bus::KindNameOrHex(code), devId);
    if (code == bus::kindConfigAnswer)
        grid.setColCount(std::max(b.delka(), 7)); // room for the sub-command and check sum
    else
        grid.setValue(colDelka, lengthText(grid.colCount()));

    const int delka = b.delka();
    if (code == bus::kindArray) {
        if (delka >= 7) {
            resizeWithTitles(grid, delka, colArrayData);
            grid.setValue(colDelka, lengthText(delka));
            grid.setValue(colParams, base::hex2(static_cast<std::uint8_t>(delka - 7)));
        }
    } else if (code == bus::kindConfig || code == bus::kindConfigAnswer) {
        if (b.lengthHeld() && delka <= bus::posSubCommand + 1) {
            // So short that the check sum stands where the sub-command would.
            grid.setColCount(delka);
            grid.titleCrc();
            grid.setValue(colDelka, lengthText(delka));
        } else {
            shapeSubCommand(grid, b, today);
        }
    } else if (code == bus::kindExtended) {
        shapeExtended(grid, b, tables);
    } else if ((code == bus::kindQuestion || code == bus::kindAnswer || code == bus::kindLine) &&
               delka > grid.colCount()) {
        // Data beyond the kind's own fields, as typing the length would lay it out.
        if (code == bus::kindQuestion) {
            grid.setColCount(delka);
            grid.titleSequence(colParams + 1, "P");
        } else {
            resizeWithTitles(grid, delka, colParams);
        }
    }
    fill(grid, b, tables);
    // A whole Config or ConfigAnswer its sub-command's layout cannot give back (shorter
    // than the sub-command's fields, a text without its closing zero): a column per byte
    // and the sub-command as its code, as typed.
    if ((code == bus::kindConfig || code == bus::kindConfigAnswer) && b.lengthHeld() &&
        b.size() == static_cast<std::size_t>(delka) && delka > bus::posSubCommand + 1 && !givesBack(grid, b, tables)) {
        LayoutKind(grid, bus::KindNameOrHex(code), devId);
        resizeWithTitles(grid, delka, colParams + 1);
        grid.setValue(colDelka, lengthText(delka));
        fill(grid, b, tables, false);
    }
    return true;
}

} // namespace lumo::compose
