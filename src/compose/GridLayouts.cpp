#include "compose/GridLayouts.h"

#include "base/HexText.h"
#include "base/Prompter.h"
#include "bus/BusMessage.h"
#include "bus/DeviceConstants.h"
#include "compose/ExtendedEntries.h"
#include "compose/ValueSyntax.h"
#include "link/HostProtocol.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace lumo::compose {

namespace {

// A cell a layout installs: its title, and its value when the layout sets one.
struct Cell {
    std::string title;
    std::optional<std::string> value;
};
Cell titled(std::string title) { return {std::move(title), std::nullopt}; }
Cell zero(std::string title) { return {std::move(title), std::string("0")}; }

struct KindLayout {
    std::string_view kind;
    int columns;
    std::vector<Cell> cells; // from column 5; the last one is the check sum
    const char* delka;
};

const std::vector<KindLayout>& kindLayouts()
{
    static const std::vector<KindLayout> layouts{
        {"Config", 7, {{"Akce", "cfgGetID"}, {"CRC", "0F"}}, "07"},
        {"Accept", 8, {zero("Typ acc"), zero("Value"), zero("CRC")}, "08"},
        {"Byte", 8, {zero("ByteID"), zero("Value"), zero("CRC")}, "08"},
        {"Array", 7, {zero("Delka"), zero("CRC")}, "07"},
        {"Question", 7, {{"Typ otázky", "quStatus"}, zero("CRC")}, "07"},
        {"Answer", 7, {zero("D0"), titled("CRC")}, "07"},
        {"BufferFull", 6, {zero("CRC")}, "06"},
        {"RepeatNA", 6, {zero("CRC")}, "06"},
        {"Wait", 7, {{"ms", "0A"}, titled("CRC")}, "07"},
        {"Double", 8, {zero("DoubleID"), {"Value", "0.0"}, zero("CRC")}, "B"},
        {"Error", 7, {zero("Chyba"), titled("CRC")}, "07"},
        {"Long", 8, {zero("LongID"), zero("Value"), zero("CRC")}, "B"},
        {"Line", 6, {titled("CRC")}, "06"},
        {"Extended", 7, {zero("EID"), zero("CRC")}, "08"},
        {"Text", 7, {{"Text", std::string()}, titled("CRC")}, "07"},
    };
    return layouts;
}

void installCells(ParamGrid& grid, int from, const std::vector<Cell>& cells)
{
    int c = from;
    for (const Cell& cell : cells) {
        grid.setTitle(c, cell.title);
        if (cell.value)
            grid.setValue(c, *cell.value);
        ++c;
    }
}

// Sub-command layouts: column count, cells from column 6 (the check sum follows), and
// the length for "Delka".
struct SubLayout {
    int columns;
    std::vector<Cell> cells;
    int length;
};

std::vector<Cell> dataTitles(int from, int to)
{
    std::vector<Cell> cells;
    for (int i = from; i <= to; ++i)
        cells.push_back(titled("D" + std::to_string(i)));
    return cells;
}

std::vector<Cell> join(std::vector<Cell> a, const std::vector<Cell>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::optional<SubLayout> subLayout(int index, const base::LocalTime& today)
{
    const std::vector<Cell> address16{zero("Adresa Lo"), zero("Adresa Hi")};
    const std::vector<Cell> address32{zero("Adresa 0"), zero("Adresa 1"), zero("Adresa 2"), zero("Adresa 3")};
    const Cell count8{"Délka", std::string("8")};
    switch (index) {
    case 0: case 2: case 7: case 9: case 11: case 13: case 18: case 19: case 20:
    case 25: case 28: case 31: case 35: case 45: case 46:
        return SubLayout{7, {}, 7};
    case 1:
        return SubLayout{9,
                         {{"Magic1", base::hex2(bus::kConfigMagic1)}, {"Magic2", base::hex2(bus::kConfigMagic2)}},
                         9};
    case 3: case 14: case 40:
        return SubLayout{18, join(join(address16, {count8}), dataTitles(1, 8)), 18};
    case 4: case 15:
        return SubLayout{10, join(address16, {count8}), 10};
    case 5:
        return SubLayout{9, {zero("D0"), zero("D1")}, 9};
    case 6:
        return SubLayout{9, {titled("Adresa"), titled("Délka")}, 9};
    case 10:
        return SubLayout{8, {titled("DevType")}, 9};
    case 12:
        return SubLayout{8, {titled("Command")}, 8};
    case 16:
        return SubLayout{10, join(address16, {zero("Hodnota")}), 10};
    case 17:
        return SubLayout{9, address16, 9};
    case 21:
        // Decimal digits, which the encoder then reads as hex: 5 March 2024 goes out as
        // 24 03 05.
        return SubLayout{10,
                         {{"Rok", std::to_string(((today.year % 100) + 100) % 100)},
                          {"Měsíc", std::to_string(today.month)},
                          {"Den", std::to_string(today.day)}},
                         10};
    case 22: case 26:
        return SubLayout{20, join(join(address32, {count8}), dataTitles(1, 8)), 20};
    case 23: case 27: case 39: case 41:
        return SubLayout{12, join(address32, {count8}), 12};
    case 24:
        return SubLayout{8, {titled("New ID")}, 8};
    case 29:
        return SubLayout{8, {titled("Progress")}, 8};
    case 30:
        return SubLayout{10, {titled("ParamList"), titled("Attr"), titled("FileName")}, 10};
    case 32:
        return SubLayout{8, {titled("DirName")}, 8};
    case 34:
        return SubLayout{9, {titled("Mode"), titled("FileName")}, 12};
    case 36:
        return SubLayout{9, {titled("FileStamp"), titled("Delka")}, 9};
    case 37:
        return SubLayout{13, join({titled("FileStamp"), {"Delka", std::string("4")}}, dataTitles(0, 3)), 13};
    case 38:
        return SubLayout{8, {titled("FileName")}, 8};
    case 42:
        return SubLayout{9, {titled("RandID"), titled("New ID")}, 12};
    case 43:
        return SubLayout{8, {titled("VarNo")}, 8};
    case 44:
        return SubLayout{9, {titled("VarNo"), titled("Value")}, 10};
    case 47:
        return SubLayout{16, join({titled("Délka dat")}, dataTitles(0, 7)), 16};
    case 48:
        return SubLayout{8, {titled("Na")}, 8};
    case 49:
        return SubLayout{8, {titled("ParamType")}, 8};
    default: // 8 cfgData, 33 cfgFileInfo, and anything outside the table
        return std::nullopt;
    }
}

bool isSub(const ParamGrid& grid, std::initializer_list<std::string_view> names)
{
    const std::string& sub = grid.value(colParams);
    return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return sub == n; });
}

// Widest field of an extended entry and most parameter columns: what still fits in a
// message of 255 bytes beside the header, EID, count byte and check sum.
constexpr int kMaxExtendedParamBytes = static_cast<int>(bus::kMaxMessageLength) - 9;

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
    auto room = [&] { return static_cast<int>(params.size()) < kMaxExtendedParamBytes; };
    for (std::size_t i = 1; i < fields.size() && !fields[i].empty() && room(); ++i) {
        const std::string_view field = fields[i];
        const auto bracket = field.find('[');
        if (bracket == std::string_view::npos) {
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
    const int first = firstDataColumn(grid);
    const std::string text = grid.value(column);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        const std::string inner = text.substr(1, text.size() - 2);
        setDataCount(grid, column - first + static_cast<int>(inner.size()));
        for (std::size_t i = 0; i < inner.size(); ++i)
            grid.setValue(column + static_cast<int>(i), std::string{'\'', inner[i], '\''});
        return;
    }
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
    const std::uint32_t bits = link::SingleToBits(*x);
    for (int i = 0; i < 4; ++i)
        grid.setValue(column + i, base::hex2(static_cast<std::uint8_t>(bits >> (8 * i))));
}

} // namespace

std::string lengthText(int length) { return base::hexNumber(static_cast<std::uint32_t>(std::max(length, 0)), 2); }

void LayoutKind(ParamGrid& grid, std::string_view kindName, int devId)
{
    const auto& layouts = kindLayouts();
    const auto it = std::find_if(layouts.begin(), layouts.end(), [&](const KindLayout& l) { return l.kind == kindName; });
    if (kindName == "ConfigAnswer") {
        // Keeps wider layouts, so that the answer to a sub-command keeps its columns.
        grid.setColCount(std::max(grid.colCount(), 7));
        grid.setTitle(colParams, "AnswerID");
        grid.titleCrc();
    } else if (it != layouts.end()) {
        grid.setColCount(it->columns);
        installCells(grid, colParams, it->cells);
    }
    grid.setValue(colKind, kindName);
    grid.setTitle(colKind, "Typ");
    grid.setTitle(colKomu, "Komu");
    grid.setTitle(colOdkud, "Odkud");
    grid.setTitle(colDelka, "Delka");
    grid.setTitle(colUid, "UID");
    grid.setValue(colOdkud, base::hex2(static_cast<std::uint8_t>(devId)));
    if (kindName == "Config") {
        grid.setValue(colKomu, "0");
        grid.setValue(colUid, "0");
    }
    if (it != layouts.end())
        grid.setValue(colDelka, it->delka);
    else
        grid.setValue(colDelka, lengthText(grid.colCount()));
}

int LayoutSubCommand(ParamGrid& grid, int index, const base::LocalTime& today)
{
    const auto layout = subLayout(index, today);
    if (!layout)
        return 0;
    grid.setColCount(layout->columns);
    installCells(grid, colParams + 1, layout->cells);
    grid.titleCrc();
    return layout->length;
}

void applySubCommand(ParamGrid& grid, int index, const base::LocalTime& today)
{
    const int length = LayoutSubCommand(grid, index, today);
    grid.setValue(colDelka, lengthText(length != 0 ? length : grid.colCount()));
}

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

int firstDataColumn(const ParamGrid& grid)
{
    if (grid.kind() == "Array")
        return colParams + 1;
    if (grid.kind() == "Extended")
        return colParams + 2;
    return 0;
}

int dataCount(const ParamGrid& grid)
{
    std::optional<std::uint32_t> count;
    if (grid.kind() == "Array")
        count = base::parseHexDigits(grid.value(colParams));
    else if (grid.kind() == "Extended" && grid.title(colParams + 1) == "Delka")
        count = base::parseHexDigits(grid.value(colParams + 1));
    return static_cast<int>(std::min<std::uint32_t>(count.value_or(0), 0xFFFF));
}

void setDataCount(ParamGrid& grid, int count)
{
    const int first = firstDataColumn(grid);
    if (first == 0)
        return;
    if (grid.kind() == "Array") {
        grid.setValue(colParams, base::hexNumber(static_cast<std::uint32_t>(count), 1));
        resize(grid, count + 7, first, "D");
        grid.setValue(colDelka, lengthText(count + 7));
    } else {
        if (grid.title(colParams + 1) == "Delka")
            grid.setValue(colParams + 1, base::hexNumber(static_cast<std::uint32_t>(count), 1));
        resize(grid, count + 8, first, "D");
        grid.setValue(colDelka, lengthText(count + 9));
    }
}

void reshapeOnEdit(ParamGrid& grid, int column, const base::NameTables& tables, base::Prompter* prompter)
{
    const std::string kind = grid.kind();
    const std::string text = grid.value(column);
    // Lengths and counts are typed in hex; a value outside its range changes nothing.
    auto accepted = [&](int lo, int hi) -> std::optional<int> {
        const auto v = base::parseHexDigits(text);
        if (!v || *v < static_cast<std::uint32_t>(lo) || *v > static_cast<std::uint32_t>(hi))
            return std::nullopt;
        return static_cast<int>(*v);
    };
    const int textLength = static_cast<int>(text.size());

    if (kind == "Array") {
        if (column == colParams) {
            if (const auto v = accepted(0, kMaxArrayCount)) {
                resize(grid, *v + 7, colParams + 1, "D");
                grid.setValue(colDelka, lengthText(*v + 7));
            }
        } else if (column > colParams) {
            dataShorthand(grid, column);
        }
        return;
    }
    if (kind == "Config") {
        if (column == colDelka) {
            if (isSub(grid, {"cfgWriteI2C"})) {
                if (const auto v = accepted(8, 255))
                    resize(grid, *v, 6, "D");
            } else if (isSub(grid, {"cfgReadI2C"})) {
                if (const auto v = accepted(10, 255))
                    resize(grid, *v, 8, "D");
            } else if (isSub(grid, {"cfgHardware"})) {
                grid.setTitle(6, "Command");
                if (const auto v = accepted(8, 255))
                    resize(grid, *v, 7, "D");
            } else if (isSub(grid, {"cfgWriteFile"})) {
                if (const auto v = accepted(9, 255)) {
                    resize(grid, *v, 8, "D");
                    grid.setValue(7, lengthText(*v - 9));
                }
            } else if (const auto v = accepted(7, 255)) {
                resize(grid, *v, 6, "P");
            }
        } else if (column == 8 && isSub(grid, {"cfgWriteEE", "cfgWriteFlash", "cfgWriteMemory"})) {
            if (const auto v = accepted(0, 248)) {
                resize(grid, *v + 10, 9, "D");
                grid.setValue(colDelka, lengthText(*v + 10));
            }
        } else if (column == 10 && isSub(grid, {"cfgWriteFlash32", "cfgWriteExtMem"})) {
            // Both carry "Délka" data bytes after a 32-bit address.
            if (const auto v = accepted(0, 248)) {
                resize(grid, *v + 12, 11, "D");
                grid.setValue(colDelka, lengthText(*v + 12));
            }
        } else if (column == 7 && isSub(grid, {"cfgWriteFile"})) {
            if (const auto v = accepted(0, 246)) {
                resize(grid, *v + 9, 8, "D");
                grid.setValue(colDelka, lengthText(*v + 9));
            }
        } else if (column == 8 && isSub(grid, {"cfgFindFirstFile"})) {
            grid.setValue(colDelka, lengthText(textLength + 10));
        } else if (column == 6 && isSub(grid, {"cfgChDir", "cfgEraseFile"})) {
            grid.setValue(colDelka, lengthText(textLength + 8));
        } else if (column == 7 && isSub(grid, {"cfgOpenFile"})) {
            grid.setValue(colDelka, lengthText(textLength + 12));
        }
        return;
    }
    if (column == colDelka && (kind == "Question" || kind == "Answer" || kind == "Line" || kind == "ConfigAnswer")) {
        // Answer and Line have data from column 5 on (Line none at first): their data
        // titles run on from there, so no data column keeps an old "CRC" title.
        const bool dataFrom5 = kind == "Answer" || kind == "Line";
        if (const auto v = accepted(kind == "Line" ? 6 : 7, 255))
            resize(grid, *v, dataFrom5 ? colParams : colParams + 1, kind == "Question" ? "P" : "D");
        return;
    }
    if (kind == "Text" && column == colParams) {
        grid.setValue(colDelka, lengthText(textLength + 6));
        return;
    }
    if (kind == "Extended") {
        const auto entry = extendedEntry(tables, grid.value(colParams));
        if (column == colParams) {
            LayoutExtendedEntry(grid, tables, prompter);
        } else if (column == colParams + 1) {
            if (entry && tables.extendedTypes[static_cast<std::size_t>(*entry)] == extArray) {
                if (const auto v = accepted(0, 247)) {
                    resize(grid, *v + 8, 7, "D");
                    grid.setValue(colDelka, lengthText(*v + 9));
                }
            }
        } else if (column == colDelka) {
            if (!entry) {
                if (const auto v = accepted(7, 255))
                    resize(grid, *v, 6, "D");
            }
        } else if (column >= colParams + 2) {
            dataShorthand(grid, column);
        }
    }
}

} // namespace lumo::compose
