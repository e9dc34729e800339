/*
 * Holds the static descriptions of bus messages. One table covers the message kinds, codes 1 to
 * 16, and one the configuration sub-commands, codes 0 to 49 plus a last row for 255. Each row
 * lists its fields with label, type, width, value kind, the composer's first value and a log name.
 * Both tables are built once on first use, with field positions filled in by placed. Lookups by
 * code index straight into them; lookups by name scan them. A byte checksum and readers and
 * writers for multi-byte numbers in either byte order complete the file.
 */
#include "bus/BusMessage.h"

#include "base/HexText.h"
#include "bus/DeviceConstants.h"

#include <array>

namespace lumo::bus {

namespace {
// Every one-byte field uses this width; with a single byte the byte order has no effect.
constexpr FieldWidth kOne{1, ByteOrder::LowFirst};
// These builders differ only in field type: B a plain byte, N a count, D the data run, W a
// multi-byte field of the given width and order, Named a byte whose value is read as a name, and Z
// a zero-terminated text.
constexpr FieldSpec B(std::string_view t, const char* preset = nullptr, std::string_view log = {})
{
    return {t, FieldType::Byte, kOne, ValueKind::Number, preset, log};
}
constexpr FieldSpec N(std::string_view t, const char* preset = nullptr, std::string_view log = {})
{
    return {t, FieldType::Count, kOne, ValueKind::Number, preset, log};
}
constexpr FieldSpec D(std::string_view first = "D0", const char* preset = nullptr, std::string_view log = {})
{
    return {first, FieldType::Data, kOne, ValueKind::Number, preset, log};
}
constexpr FieldSpec W(std::string_view t, FieldWidth w, ValueKind v = ValueKind::Number, const char* preset = nullptr,
                      std::string_view log = {})
{
    return {t, FieldType::Wide, w, v, preset, log};
}
// Named fields carry no log name.
constexpr FieldSpec Named(std::string_view t, const char* preset)
{
    return {t, FieldType::Byte, kOne, ValueKind::Name, preset};
}
// A zero-terminated text has no first value for the composer and no log name.
constexpr FieldSpec Z(std::string_view t) { return {t, FieldType::TextZero, kOne, ValueKind::Text}; }

// The composer's first values: zero, and the data count of the memory writes.
constexpr const char* kZero = "0";
constexpr const char* kEight = "8";

// These field lists are shared by several sub-commands. placed takes its rows by value, so each
// row gets its own positioned copy and these lists are never changed.
const std::vector<FieldSpec> kAddr16{B("Adresa Lo", kZero), B("Adresa Hi", kZero)};
const std::vector<FieldSpec> kWriteEE{B("Adresa Lo", kZero), B("Adresa Hi", kZero), N("Délka", kEight), D("D1")};
const std::vector<FieldSpec> kReadEE{B("Adresa Lo", kZero), B("Adresa Hi", kZero), B("Délka", kEight)};
const std::vector<FieldSpec> kWriteExt{B("Adresa 0", kZero), B("Adresa 1", kZero), B("Adresa 2", kZero),
                                       B("Adresa 3", kZero), N("Délka", kEight),   D("D1")};
const std::vector<FieldSpec> kReadExt{B("Adresa 0", kZero), B("Adresa 1", kZero), B("Adresa 2", kZero),
                                      B("Adresa 3", kZero), B("Délka", kEight)};

// Positions from `from` on, each field after the one before; none after a field whose
// width varies (data, texts other than the fixed one).
template <typename Row>
std::vector<Row> placed(std::vector<Row> rows, std::size_t from)
{
    for (Row& row : rows) {
        // Every row starts at from (posParams or posSubParams).
        std::size_t p = from;
        for (FieldSpec& f : row.params) {
            f.position = static_cast<std::uint8_t>(p);
            // Once p is 0, this and every later field in the row stay at position 0, which fieldAt
            // treats as having no fixed place. For kWriteExt placed from p, the address bytes get
            // p to p+3, Délka p+4, D1 p+5, and any field after D1 would get 0.
            if (p == 0)
                continue;
            switch (f.type) {
            case FieldType::Byte:
            case FieldType::Count: p += 1; break;
            case FieldType::Wide:
            // A fixed text advances by its declared width, as the open-file mode does.
            case FieldType::TextFixed: p += f.width.width; break;
            case FieldType::Data:
            case FieldType::TextZero:
            // The field itself keeps the position just given; only the fields after it lose
            // theirs.
            case FieldType::Text: p = 0; break;
            }
        }
    }
    return rows;
}
} // namespace

const std::vector<KindInfo>& kindTable()
{
    // The function-local static is built once, and its initialization is thread-safe in C++11, so
    // pointers returned by the lookups stay valid. Row k-1 must hold kind code k, because findKind
    // indexes by position.
    static const std::vector<KindInfo> table = placed<KindInfo>(
        {
            {kindConfig, "Config", {Named("Akce", "cfgGetID")}, 0, "07", "0F"},
            {kindAccept, "Accept", {B("Typ acc", kZero, "Type"), B("Value", kZero, "Value")}, 8, "08", kZero},
            {kindByte, "Byte", {B("ByteID", kZero, "ByteID"), B("Value", kZero, "Value")}, 8, "08", kZero},
            {kindArray, "Array", {N("Delka", kZero, "Delka"), D("D0", nullptr, "Data")}, 7, "07", kZero},
            {kindQuestion, "Question", {Named("Typ otázky", "quStatus")}, 7, "07", kZero},
            {kindAnswer, "Answer", {B("D0", kZero)}, 7, "07"},
            {kindConfigAnswer, "ConfigAnswer", {Named("AnswerID", nullptr)}, 0},
            {kindBufferFull, "BufferFull", {}, 6, "06", kZero},
            {kindRepeatNA, "RepeatNA", {}, 6, "06", kZero},
            {kindWait, "Wait", {B("ms", "0A", "Time")}, 7, "07"},
            // "B", not "0B": the composer has always written these two so.
            {kindDouble, "Double",
             {B("DoubleID", kZero, "ID"), W("Value", kDoubleValue, ValueKind::Single, "0.0", "Value")}, 11, "B", kZero},
            {kindError, "Error", {B("Chyba", kZero, "Error")}, 7, "07"},
            {kindLong, "Long", {B("LongID", kZero, "ID"), W("Value", kLongValue, ValueKind::Number, kZero, "Value")}, 11,
             "B", kZero},
            {kindLine, "Line", {}, 6, "06"},
            {kindExtended, "Extended", {W("EID", kExtendedEid, ValueKind::Name, kZero)}, 0, "08", kZero},
            {kindText, "Text", {{"Text", FieldType::Text, kOne, ValueKind::Text, "", "Value"}}, 0, "07"},
        },
        posParams);
    return table;
}

const std::vector<SubCommandInfo>& subCommandTable()
{
    // The presets below are const char pointers into these strings, so the strings are declared
    // first and, being static, outlive the table.
    static const std::string magic1 = base::hex2(kConfigMagic1);
    static const std::string magic2 = base::hex2(kConfigMagic2);
    // For codes below 50, row k must hold sub-command code k, and the last row stands for 255,
    // because findSubCommand indexes by position.
    static const std::vector<SubCommandInfo> table = placed<SubCommandInfo>({
        {cfgFailed, "cfgFailed", {}, 7, 0},
        {cfgInitConfig, "cfgInitConfig", {B("Magic1", magic1.c_str()), B("Magic2", magic2.c_str())}, 9, 0},
        {cfgStopConfig, "cfgStopConfig", {}, 7, 0},
        {cfgWriteEE, "cfgWriteEE", kWriteEE, 10, 8},
        {cfgReadEE, "cfgReadEE", kReadEE, 10, 0},
        {cfgWriteI2C, "cfgWriteI2C", {D("D0", kZero)}, 7, 2},
        {cfgReadI2C, "cfgReadI2C", {B("Adresa"), B("Délka")}, 9, 0},
        {cfgOK, "cfgOK", {}, 7, 0},
        {cfgData, "cfgData", {}, 0, 0, false},
        {cfgGetID, "cfgGetID", {}, 7, 0},
        {cfgID, "cfgID", {W("DevType", kCfgDevType, ValueKind::Name)}, 9, 0},
        {cfgReset, "cfgReset", {}, 7, 0},
        {cfgHardware, "cfgHardware", {B("Command")}, 8, 0},
        {cfgEraseFlash, "cfgEraseFlash", {}, 7, 0},
        {cfgWriteFlash, "cfgWriteFlash", kWriteEE, 10, 8},
        {cfgReadFlash, "cfgReadFlash", kReadEE, 10, 0},
        {cfgWriteReg, "cfgWriteReg", {B("Adresa Lo", kZero), B("Adresa Hi", kZero), B("Hodnota", kZero)}, 10, 0},
        {cfgReadReg, "cfgReadReg", kAddr16, 9, 0},
        {cfgMakeAccess, "cfgMakeAccess", {}, 7, 0},
        {cfgAccessed, "cfgAccessed", {}, 7, 0},
        {cfgGetVersion, "cfgGetVersion", {}, 7, 0},
        {cfgVersion, "cfgVersion", {B("Rok"), B("Měsíc"), B("Den")}, 10, 0},
        {cfgWriteExtMem, "cfgWriteExtMem", kWriteExt, 12, 8},
        {cfgReadExtMem, "cfgReadExtMem", kReadExt, 12, 0},
        {cfgChangeID, "cfgChangeID", {B("New ID")}, 8, 0},
        {cfgEraseExtMem, "cfgEraseExtMem", {}, 7, 0},
        {cfgWriteFlash32, "cfgWriteFlash32", kWriteExt, 12, 8},
        {cfgReadFlash32, "cfgReadFlash32", kReadExt, 12, 0},
        {cfgDescription, "cfgDescription", {}, 7, 0},
        {cfgProgress, "cfgProgress", {B("Progress")}, 8, 0},
        {cfgFindFirstFile, "cfgFindFirstFile", {B("ParamList"), B("Attr"), Z("FileName")}, 10, 0},
        {cfgFindNextFile, "cfgFindNextFile", {}, 7, 0},
        {cfgChDir, "cfgChDir", {Z("DirName")}, 8, 0},
        {cfgFileInfo, "cfgFileInfo", {}, 0, 0, false},
        {cfgOpenFile, "cfgOpenFile",
         {{"Mode", FieldType::TextFixed, {kCfgOpenFileModeWidth, ByteOrder::LowFirst}, ValueKind::Text}, Z("FileName")},
         12, 0},
        {cfgCloseFile, "cfgCloseFile", {}, 7, 0},
        {cfgReadFile, "cfgReadFile", {B("FileStamp"), B("Delka")}, 9, 0},
        {cfgWriteFile, "cfgWriteFile", {B("FileStamp"), N("Delka", "4"), D()}, 9, 4},
        {cfgEraseFile, "cfgEraseFile", {Z("FileName")}, 8, 0},
        {cfgLoadMemory, "cfgLoadMemory", kReadExt, 12, 0},
        {cfgWriteMemory, "cfgWriteMemory", kWriteEE, 10, 8},
        {cfgClearMemory, "cfgClearMemory", kReadExt, 12, 0},
        {cfgRandChangeID, "cfgRandChangeID", {W("RandID", kCfgRandId), B("New ID")}, 12, 0},
        {cfgReadLumoVar, "cfgReadLumoVar", {B("VarNo")}, 8, 0},
        {cfgWriteLumoVar, "cfgWriteLumoVar", {B("VarNo"), W("Value", kCfgLumoVarValue)}, 10, 0},
        {cfgPripojeniAudio, "cfgPripojeniAudio", {}, 7, 0},
        {cfgDefaultConfig, "cfgDefaultConfig", {}, 7, 0},
        {cfgTestConnQuality, "cfgTestConnQuality",
         {B("Délka dat"), B("D0"), B("D1"), B("D2"), B("D3"), B("D4"), B("D5"), B("D6"), B("D7")}, 16, 0},
        {cfgPing, "cfgPing", {B("Na")}, 8, 0},
        {cfgClear, "cfgClear", {B("ParamType")}, 8, 0},
        {cfgNotSupported, "cfgNotSupported", {}, 0, 0, false},
    }, posSubParams);
    return table;
}

const KindInfo* findKind(std::uint8_t code)
{
    // Codes outside 1 to 16, the table's 16 rows, give nullptr, so the index never leaves the
    // table.
    if (code < 1 || code > 16)
        return nullptr;
    return &kindTable()[code - 1];
}

const SubCommandInfo* findSubCommand(std::uint8_t code)
{
    const auto& t = subCommandTable();
    // Code 255 maps to the last row, and codes 50 to 254 give nullptr.
    if (code < 50)
        return &t[code];
    return code == 255 ? &t.back() : nullptr;
}


const KindInfo* findKind(std::string_view name)
{
    // Matching is exact and case-sensitive; the first row with the name wins.
    for (const auto& k : kindTable())
        if (k.name == name)
            return &k;
    return nullptr;
}

const SubCommandInfo* findSubCommand(std::string_view name)
{
    // The same exact, case-sensitive scan as for kinds.
    for (const auto& s : subCommandTable())
        if (s.name == name)
            return &s;
    return nullptr;
}

const FieldSpec* fieldAt(const std::vector<FieldSpec>& fields, std::size_t position)
{
    for (const auto& f : fields)
        if (f.position != 0 && f.position == position)
            return &f;
    return nullptr;
}

std::string KindName(std::uint8_t code)
{
    const KindInfo* k = findKind(code);
    return k ? std::string(k->name) : std::string("???");
}

std::string KindNameOrHex(std::uint8_t code)
{
    const KindInfo* k = findKind(code);
    return k ? std::string(k->name) : "?(" + base::hex2(code) + ")";
}

std::optional<std::uint8_t> KindCode(std::string_view name)
{
    const KindInfo* k = findKind(name);
    return k ? std::optional<std::uint8_t>(k->code) : std::nullopt;
}

std::optional<std::uint8_t> SubCommandCode(std::string_view name)
{
    const SubCommandInfo* s = findSubCommand(name);
    return s ? std::optional<std::uint8_t>(s->code) : std::nullopt;
}

std::string SubCommandName(std::uint8_t code)
{
    const SubCommandInfo* s = findSubCommand(code);
    // An unknown code falls back to its hex2 text rather than to a marker.
    return s ? std::string(s->name) : base::hex2(code);
}

std::optional<std::uint8_t> QuestionTypeCode(std::string_view name)
{
    // Only these two names are known, and matching is exact.
    if (name == "quStatus")
        return 1;
    if (name == "quData")
        return 2;
    return std::nullopt;
}

const std::vector<std::string>& SubCommandNames()
{
    // Built once from the table in table order, so entry k is the name of row k.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const auto& s : subCommandTable())
            v.emplace_back(s.name);
        return v;
    }();
    return names;
}

std::uint8_t MessageCheckSum(const std::uint8_t* bytes, std::size_t count)
{
    // Summing in unsigned and keeping the low 8 bits gives the sum modulo 256, and wraparound
    // cannot change those bits. Bytes 0xF0 and 0x20 give 0x110, so the checksum is 0x10.
    unsigned sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum += bytes[i];
    return static_cast<std::uint8_t>(sum & 0xFF);
}

std::uint32_t readUnsigned(const std::uint8_t* data, std::size_t width, ByteOrder order)
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < width; ++i) {
        // HighFirst takes data[0] as the most significant byte; LowFirst walks from the end. Bytes
        // 34 12 read LowFirst with width 2 give 0x1234. With a width above 4, only the last four
        // bytes read survive the shifts.
        const std::size_t at = order == ByteOrder::HighFirst ? i : width - 1 - i;
        v = (v << 8) | data[at];
    }
    return v;
}

void appendUnsigned(Bytes& out, std::uint32_t value, std::size_t width, ByteOrder order)
{
    for (std::size_t i = 0; i < width; ++i) {
        // shiftIndex picks which byte of value is written next; LowFirst writes the least
        // significant byte first. The value 0x1234 with width 3, HighFirst, gives 00 12 34.
        const std::size_t shiftIndex = order == ByteOrder::LowFirst ? i : width - 1 - i;
        // Bytes beyond the fourth are written as 0. The check also keeps the shift of a 32-bit
        // value below 32 bits, since a larger shift is undefined.
        out.push_back(shiftIndex < 4 ? static_cast<std::uint8_t>(value >> (8 * shiftIndex)) : 0);
    }
}

} // namespace lumo::bus
