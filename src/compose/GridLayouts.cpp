/*
 * Lays out the ParamGrid for each message kind. LayoutKind sets the header and the kind's fields.
 * LayoutSubCommand and applySubCommand add a Config sub-command's fields from column 6.
 * LayoutExtendedEntry builds an Extended's columns from its table description. reshapeOnEdit
 * re-lays the columns when a length, count, name, text or data cell is edited. Each layout resizes
 * the grid, titles the last column as the check sum and writes the message length in hex into
 * Delka. The data count of an Array or Extended and its column count and length are kept in step
 * by setDataCount.
 */
#include "compose/GridLayouts.h"

#include "base/HexText.h"
#include "base/Prompter.h"
#include "bus/BusMessage.h"
#include "bus/DeviceConstants.h"
#include "bus/SingleFloat.h"
#include "compose/ExtendedEntries.h"
#include "compose/ValueSyntax.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace lumo::compose {

namespace {

// The cells of `fields` from column `from` on, one per field, `dataCells` for a Data
// field (titled on from its own title: "D1" gives D1, D2, ...); each takes the field's
// preset. Returns the column after the last.
int installFields(ParamGrid& grid, int from, const std::vector<bus::FieldSpec>& fields, int dataCells)
{
    // A non-Data field takes one column. A Data field spreads over dataCells columns whose titles
    // keep its first character and count up from the number after it, so "D1" with 3 cells gives
    // D1, D2, D3.
    int c = from;
    for (const bus::FieldSpec& f : fields) {
        if (f.type != bus::FieldType::Data) {
            grid.setTitle(c, f.title);
            if (f.preset)
                grid.setValue(c, f.preset);
            ++c;
            continue;
        }
        const std::string prefix(f.title.substr(0, 1));
        const int first = std::stoi(std::string(f.title.substr(1)));
        for (int i = 0; i < dataCells; ++i, ++c) {
            grid.setTitle(c, prefix + std::to_string(first + i));
            if (f.preset)
                grid.setValue(c, f.preset);
        }
    }
    return c;
}

// Columns of a layout: the fields from `from`, `dataCells` for a Data field, the check sum.
int layoutColumns(int from, const std::vector<bus::FieldSpec>& fields, int dataCells)
{
    // Columns before `from`, then the fields, then one check-sum column: from 6 with a Count and a
    // Data field and 4 data cells gives 6 + 1 + 1 + 4 = 12.
    int columns = from + 1;
    for (const bus::FieldSpec& f : fields)
        columns += f.type == bus::FieldType::Data ? dataCells : 1;
    return columns;
}

// The sub-command a grid's column 5 names, whatever the kind.
const bus::SubCommandInfo* namedSubCommand(const ParamGrid& grid) { return bus::findSubCommand(grid.value(colParams)); }

std::optional<std::uint8_t> gridKind(const ParamGrid& grid) { return bus::KindCode(grid.kind()); }

// Widest field of an extended entry and most parameter columns: what still fits in a
// message of 255 bytes beside the header, EID, count byte and check sum.
constexpr int kMaxExtendedParamBytes = static_cast<int>(bus::kMaxMessageLength) - 9;

// One parameter column of an array entry: its title, and the bytes it adds to the message length.
struct ExtendedParam {
    std::string title;
    int width;
};

// The parameter columns of a value-type-4 entry from its fields 2, 3, ... up to the
// first empty one. `bracketCount` stands for "[k]" fields that give no count.
std::vector<ExtendedParam> extendedParams(const std::vector<std::string_view>& fields, int bracketCount,
                                          base::Prompter* prompter)
{
    std::vector<ExtendedParam> params;
    // The cap counts columns; the byte widths are summed by the caller and can exceed it.
    auto room = [&] { return static_cast<int>(params.size()) < kMaxExtendedParamBytes; };
    // Index 0 is the name, so parameters start at index 1; the first empty field ends them, so
    // "A;x;;y" gives only x.
    for (std::size_t i = 1; i < fields.size() && !fields[i].empty() && room(); ++i) {
        const std::string_view field = fields[i];
        const auto bracket = field.find('[');
        if (bracket == std::string_view::npos) {
            // A field without "[" is one column. The text textInParentheses finds, read as a
            // decimal, is its width in bytes, so "T(4)" adds 4 to the length. A number outside 0
            // to kMaxExtendedParamBytes keeps width 1 and, when there is a prompter, shows a
            // message naming the field.
            int width = 1;
            const std::string_view inside = textInParentheses(field);
            if (!inside.empty()) {
                const auto n = parseDecimalInteger(inside);
                if (n && *n >= 0 && *n <= kMaxExtendedParamBytes) {
                    width = static_cast<int>(*n);
                } else if (prompter) {
                    prompter->message(base::PromptKind::Plain, "Chyba v " + std::string(field),
                                      base::PromptButtons::Ok);
                }
            }
            params.push_back({std::string(field), width});
            continue;
        }
        // A "name[k]" field becomes k one-byte columns titled name[1] to name[k]. With no number,
        // zero or no closing bracket, k is bracketCount, so "V[]" with the count column at 03
        // gives V[1], V[2], V[3]; a negative k gives none.
        const std::string name(field.substr(0, bracket));
        const std::string_view after = field.substr(bracket + 1);
        const auto close = after.find(']');
        const auto k = parseDecimalInteger(close == std::string_view::npos ? std::string_view() : after.substr(0, close));
        std::int64_t count = k && *k != 0 ? *k : bracketCount;
        for (std::int64_t j = 1; j <= count && room(); ++j)
            params.push_back({name + "[" + std::to_string(j) + "]", 1});
    }
    return params;
}

void resize(ParamGrid& grid, int columns, int titlesFrom, std::string_view prefix)
{
    grid.setColCount(columns);
    grid.titleSequence(titlesFrom, prefix);
}

// Quoted text and the float form in a data cell of an Array or Extended.
void dataShorthand(ParamGrid& grid, int column)
{
    // A quoted cell spreads its characters over this column and the ones after it, each as a
    // quoted character, and first grows the data count to reach the last one: "AB" two columns
    // after the first data column gives a count of 4.
    const int first = firstDataColumn(grid);
    const std::string text = grid.value(column);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        const std::string inner = text.substr(1, text.size() - 2);
        setDataCount(grid, column - first + static_cast<int>(inner.size()));
        for (std::size_t i = 0; i < inner.size(); ++i)
            grid.setValue(column + static_cast<int>(i), std::string{'\'', inner[i], '\''});
        return;
    }
    // Otherwise a float form puts the four bytes of its single-precision bits, low byte first,
    // into this column and the three after it, widening the data when those columns are missing.
    const auto argument = floatFormArgument(text);
    if (!argument)
        return;
    // Not a number: the cell stays as typed, and the encoder marks it.
    const auto x = parseDecimalReal(*argument);
    if (!x)
        return;
    const int needed = column - first + 4;
    if (dataCount(grid) < needed || grid.lastColumn() < column + 4)
        setDataCount(grid, needed);
    const std::uint32_t bits = bus::SingleToBits(*x);
    for (int i = 0; i < 4; ++i)
        grid.setValue(column + i, base::hex2(static_cast<std::uint8_t>(bits >> (8 * i))));
}

} // namespace

// A negative length is written as 0; the number goes through base::hexNumber with width 2.
std::string lengthText(int length) { return base::hexNumber(static_cast<std::uint32_t>(std::max(length, 0)), 2); }

// An unknown kind name changes only the header cells. The columns and the fields stay as they
// were, and Delka shows the column count.
void LayoutKind(ParamGrid& grid, std::string_view kindName, int devId)
{
    const bus::KindInfo* kind = bus::findKind(kindName);
    const bool configAnswer = kind && kind->code == bus::kindConfigAnswer;
    if (configAnswer) {
        // Keeps wider layouts, so that the answer to a sub-command keeps its columns.
        grid.setColCount(std::max(grid.colCount(), 7));
        grid.setTitle(colParams, kind->params.front().title);
        grid.titleCrc();
    } else if (kind) {
        grid.setColCount(layoutColumns(colParams, kind->params, 0));
        installFields(grid, colParams, kind->params, 0);
        grid.titleCrc();
        if (kind->checkSumPreset)
            grid.setValue(grid.lastColumn(), kind->checkSumPreset);
    }
    grid.setValue(colKind, kindName);
    grid.setTitle(colKind, "Typ");
    grid.setTitle(colKomu, "Komu");
    grid.setTitle(colOdkud, "Odkud");
    grid.setTitle(colDelka, "Delka");
    grid.setTitle(colUid, "UID");
    // The sending device goes into Odkud as one byte; Config is addressed to 0 with UID 0.
    grid.setValue(colOdkud, base::hex2(static_cast<std::uint8_t>(devId)));
    if (kind && kind->code == bus::kindConfig) {
        grid.setValue(colKomu, "0");
        grid.setValue(colUid, "0");
    }
    // Known kinds other than ConfigAnswer take their preset length text. ConfigAnswer and unknown
    // kinds show the column count, so a 7-column ConfigAnswer shows 7.
    if (kind && !configAnswer)
        grid.setValue(colDelka, kind->lengthPreset);
    else
        grid.setValue(colDelka, lengthText(grid.colCount()));
}

// An index outside the table, or one whose sub-command has no layout, leaves the grid as it is and
// returns 0. Otherwise the fields go from column 6, a Data field gets defaultCount columns, and
// the length returned is baseLength + defaultCount.
int LayoutSubCommand(ParamGrid& grid, int index, const base::LocalTime& today)
{
    const auto& table = bus::subCommandTable();
    if (index < 0 || index >= static_cast<int>(table.size()) || !table[static_cast<std::size_t>(index)].hasLayout)
        return 0;
    const bus::SubCommandInfo& sub = table[static_cast<std::size_t>(index)];
    grid.setColCount(layoutColumns(colParams + 1, sub.params, sub.defaultCount));
    installFields(grid, colParams + 1, sub.params, sub.defaultCount);
    grid.titleCrc();
    if (sub.code == bus::cfgVersion) {
        // Decimal digits, which the encoder then reads as hex: 5 March 2024 goes out as
        // 24 03 05.
        grid.setValue(colParams + 1, std::to_string(((today.year % 100) + 100) % 100));
        grid.setValue(colParams + 2, std::to_string(today.month));
        grid.setValue(colParams + 3, std::to_string(today.day));
    }
    return sub.baseLength + sub.defaultCount;
}

// A sub-command without a layout returns 0, so Delka then shows the current column count instead.
void applySubCommand(ParamGrid& grid, int index, const base::LocalTime& today)
{
    const int length = LayoutSubCommand(grid, index, today);
    grid.setValue(colDelka, lengthText(length != 0 ? length : grid.colCount()));
}

// Returns nothing, and leaves the grid as it is, when column 5 names no entry; otherwise it
// returns the length it writes into Delka.
std::optional<int> LayoutExtendedEntry(ParamGrid& grid, const base::NameTables& tables, base::Prompter* prompter)
{
    const auto entry = extendedEntry(tables, grid.value(colParams));
    if (!entry)
        return std::nullopt;
    const auto position = static_cast<std::size_t>(*entry);
    const std::uint8_t type = tables.extendedTypes[position];
    const std::string description =
        position < tables.extendedDescriptions.size() ? tables.extendedDescriptions[position] : std::string();
    const auto fields = descriptionFields(description);
    const std::string field2 = fields.size() > 1 ? std::string(fields[1]) : std::string();
    // Byte, Double and Long entries take 8 columns, with one value column titled by field 2:
    // length 9 for a byte, 12 for the four-byte types. Any other type, apart from the array
    // entries below, keeps 7 columns and length 8.
    int length = 8;
    switch (type) {
    case extByte:
    case extDouble:
    case extLong:
        grid.setColCount(8);
        grid.setTitle(colParams + 1, field2);
        length = type == extByte ? 9 : 12;
        break;
    case extArray: {
        // "[k]" fields without a count take the count column's value as it stands.
        const int bracketCount = static_cast<int>(
            std::min<std::uint32_t>(base::parseHexDigits(grid.value(colParams + 1)).value_or(0), kMaxExtendedParamBytes));
        const auto params = extendedParams(fields, bracketCount, prompter);
        const int count = static_cast<int>(params.size());
        // 8 columns for header, EID, count and check sum, plus one per parameter. The count cell
        // then shows the number of parameter columns. The length is 9 plus each width, so fields
        // "A(2)" and "B[3]" give 4 columns and length 9 + 2 + 1 + 1 + 1 = 14.
        grid.setColCount(8 + count);
        grid.setTitle(colParams + 1, "Delka");
        grid.setValue(colParams + 1, base::hex2(static_cast<std::uint8_t>(count)));
        length = 9;
        for (int i = 0; i < count; ++i) {
            grid.setTitle(colParams + 2 + i, params[static_cast<std::size_t>(i)].title);
            length += params[static_cast<std::size_t>(i)].width;
        }
        break;
    }
    default:
        grid.setColCount(7);
        break;
    }
    grid.titleCrc();
    grid.setValue(colDelka, lengthText(length));
    return length;
}

// 0 stands for a kind without data columns; setDataCount then does nothing.
int firstDataColumn(const ParamGrid& grid)
{
    const auto kind = gridKind(grid);
    if (kind == bus::kindArray)
        return colArrayData;
    if (kind == bus::kindExtended)
        return colExtendedData;
    return 0;
}

// An Array keeps its count in column 5. An Extended keeps it in the count column only while that
// column is titled "Delka", as an array entry lays it out. An unreadable count gives 0, and a
// large one stops at 0xFFFF.
int dataCount(const ParamGrid& grid)
{
    const auto kind = gridKind(grid);
    std::optional<std::uint32_t> count;
    if (kind == bus::kindArray)
        count = base::parseHexDigits(grid.value(colParams));
    else if (kind == bus::kindExtended && grid.title(colExtendedCount) == "Delka")
        count = base::parseHexDigits(grid.value(colExtendedCount));
    return static_cast<int>(std::min<std::uint32_t>(count.value_or(0), 0xFFFF));
}

// An Array has 7 columns besides its data and length count + 7. An Extended has 8 columns besides
// its data and length count + 9: 4 data bytes give 12 columns and length 13. Data titles are
// renumbered D from the first data column.
void setDataCount(ParamGrid& grid, int count)
{
    const int first = firstDataColumn(grid);
    if (first == 0)
        return;
    if (gridKind(grid) == bus::kindArray) {
        grid.setValue(colParams, base::hexNumber(static_cast<std::uint32_t>(count), 1));
        resize(grid, count + 7, first, "D");
        grid.setValue(colDelka, lengthText(count + 7));
    } else {
        if (grid.title(colExtendedCount) == "Delka")
            grid.setValue(colExtendedCount, base::hexNumber(static_cast<std::uint32_t>(count), 1));
        resize(grid, count + 8, first, "D");
        grid.setValue(colDelka, lengthText(count + 9));
    }
}

// The first Count field directly followed by a Data field, or null. Its position is the column
// holding the number of data bytes.
const bus::FieldSpec* countedDataField(const bus::SubCommandInfo& sub)
{
    for (std::size_t i = 0; i + 1 < sub.params.size(); ++i)
        if (sub.params[i].type == bus::FieldType::Count && sub.params[i + 1].type == bus::FieldType::Data)
            return &sub.params[i];
    return nullptr;
}

int mostCountedData(const bus::SubCommandInfo& sub)
{
    // The memory writes take as many data bytes as an Array; a file write what fits
    // beside its header.
    return sub.code == bus::cfgWriteFile ? static_cast<int>(bus::kMaxMessageLength) - sub.baseLength : kMaxArrayCount;
}

// Runs after a cell is edited and re-lays the grid for what that cell now says, by kind and
// column. Edits to other cells, or values outside the accepted range, change nothing.
void reshapeOnEdit(ParamGrid& grid, int column, const base::NameTables& tables, base::Prompter* prompter)
{
    const auto kind = gridKind(grid);
    const std::string text = grid.value(column);
    // Lengths and counts are typed in hex; a value outside its range changes nothing.
    auto accepted = [&](int lo, int hi) -> std::optional<int> {
        const auto v = base::parseHexDigits(text);
        if (!v || *v < static_cast<std::uint32_t>(lo) || *v > static_cast<std::uint32_t>(hi))
            return std::nullopt;
        return static_cast<int>(*v);
    };
    const int textLength = static_cast<int>(text.size());

    if (kind == bus::kindArray) {
        if (column == colParams) {
            if (const auto v = accepted(0, kMaxArrayCount)) {
                resize(grid, *v + 7, colArrayData, "D");
                grid.setValue(colDelka, lengthText(*v + 7));
            }
        } else if (column > colParams) {
            dataShorthand(grid, column);
        }
        return;
    }
    if (kind == bus::kindConfig) {
        // The sub-command column 5 names; its fields take one column each from column 6.
        const bus::SubCommandInfo* sub = namedSubCommand(grid);
        const std::uint8_t code = sub ? sub->code : 0;
        const bus::FieldSpec* counted = sub ? countedDataField(*sub) : nullptr;
        const int fieldIndex = column - (colParams + 1);
        const bus::FieldSpec* field =
            sub && fieldIndex >= 0 && fieldIndex < static_cast<int>(sub->params.size()) ? &sub->params[static_cast<std::size_t>(fieldIndex)]
                                                                                        : nullptr;
        // Each sub-command has its own lowest length and its own first data column. WriteI2C: 8,
        // from column 6. ReadI2C: 10, from column 8. Hardware: 8, column 6 titled by its first
        // field and data from 7. WriteFile: 9, with its count set to the length minus baseLength.
        // Any other: 7, with P titles from column 6.
        if (column == colDelka) {
            // Where the data columns start when the length is typed.
            if (sub && code == bus::cfgWriteI2C) {
                if (const auto v = accepted(8, 255))
                    resize(grid, *v, 6, "D");
            } else if (sub && code == bus::cfgReadI2C) {
                if (const auto v = accepted(10, 255))
                    resize(grid, *v, 8, "D");
            } else if (sub && code == bus::cfgHardware) {
                grid.setTitle(6, sub->params.front().title);
                if (const auto v = accepted(8, 255))
                    resize(grid, *v, 7, "D");
            } else if (sub && code == bus::cfgWriteFile) {
                if (const auto v = accepted(9, 255)) {
                    resize(grid, *v, counted->position + 1, "D");
                    grid.setValue(counted->position, lengthText(*v - sub->baseLength));
                }
            } else if (const auto v = accepted(7, 255)) {
                resize(grid, *v, 6, "P");
            }
        } else if (counted && column == counted->position) {
            // The count and the data after it stand in the columns of their bytes.
            if (const auto v = accepted(0, mostCountedData(*sub))) {
                resize(grid, *v + sub->baseLength, counted->position + 1, "D");
                grid.setValue(colDelka, lengthText(*v + sub->baseLength));
            }
        } else if (field && field->type == bus::FieldType::TextZero) {
            grid.setValue(colDelka, lengthText(textLength + sub->baseLength));
        }
        return;
    }
    const bool answer = kind == bus::kindAnswer, line = kind == bus::kindLine, question = kind == bus::kindQuestion;
    if (column == colDelka && (question || answer || line || kind == bus::kindConfigAnswer)) {
        // Answer and Line have data from column 5 on (Line none at first): their data
        // titles run on from there, so no data column keeps an old "CRC" title.
        const bool dataFrom5 = answer || line;
        // Line accepts lengths from 6, the others from 7. Question titles its added columns P from
        // column 6; Answer and Line title theirs D from column 5.
        if (const auto v = accepted(line ? 6 : 7, 255))
            resize(grid, *v, dataFrom5 ? colParams : colParams + 1, question ? "P" : "D");
        return;
    }
    // A Text message's length is its character count plus 6, so "Hello" gives 11.
    if (kind == bus::kindText && column == colParams) {
        grid.setValue(colDelka, lengthText(textLength + 6));
        return;
    }
    if (kind == bus::kindExtended) {
        // The entry is looked up from column 5 as it stands, before any re-layout below.
        const auto entry = extendedEntry(tables, grid.value(colParams));
        if (column == colParams) {
            LayoutExtendedEntry(grid, tables, prompter);
        } else if (column == colExtendedCount) {
            // Only an array entry takes a typed count: 0 to 247 data bytes, giving 8 + count
            // columns and length count + 9.
            if (entry && tables.extendedTypes[static_cast<std::size_t>(*entry)] == extArray) {
                if (const auto v = accepted(0, 247)) {
                    resize(grid, *v + 8, colExtendedData, "D");
                    grid.setValue(colDelka, lengthText(*v + 9));
                }
            }
        } else if (column == colDelka) {
            // With no entry named, a typed length lays out plain D columns from column 6.
            if (!entry) {
                if (const auto v = accepted(7, 255))
                    resize(grid, *v, 6, "D");
            }
        } else if (column >= colExtendedData) {
            dataShorthand(grid, column);
        }
    }
}

} // namespace lumo::compose
