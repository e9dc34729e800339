#include "bus/BusMessage.h"

#include "base/HexText.h"

#include <array>

namespace lumo::bus {

namespace {
constexpr FieldSpec B(std::string_view t) { return {t, FieldType::Byte, {1, ByteOrder::LowFirst}}; }
constexpr FieldSpec N(std::string_view t) { return {t, FieldType::Count, {1, ByteOrder::LowFirst}}; }
constexpr FieldSpec D() { return {"D0", FieldType::Data, {1, ByteOrder::LowFirst}}; }
constexpr FieldSpec W(std::string_view t, FieldWidth w) { return {t, FieldType::Wide, w}; }
constexpr FieldSpec Z(std::string_view t) { return {t, FieldType::TextZero, {1, ByteOrder::LowFirst}}; }

const std::vector<FieldSpec> kAddr16{B("Adresa Lo"), B("Adresa Hi")};
const std::vector<FieldSpec> kWriteEE{B("Adresa Lo"), B("Adresa Hi"), N("Délka"), D()};
const std::vector<FieldSpec> kReadEE{B("Adresa Lo"), B("Adresa Hi"), B("Délka")};
const std::vector<FieldSpec> kWriteExt{B("Adresa 0"), B("Adresa 1"), B("Adresa 2"), B("Adresa 3"), N("Délka"), D()};
const std::vector<FieldSpec> kReadExt{B("Adresa 0"), B("Adresa 1"), B("Adresa 2"), B("Adresa 3"), B("Délka")};
} // namespace

const std::vector<KindInfo>& KindTable()
{
    static const std::vector<KindInfo> table{
        {kindConfig, "Config", {B("Akce")}, 0},
        {kindAccept, "Accept", {B("Typ acc"), B("Value")}, 8},
        {kindByte, "Byte", {B("ByteID"), B("Value")}, 8},
        {kindArray, "Array", {N("Delka"), D()}, 7},
        {kindQuestion, "Question", {B("Typ otázky")}, 7},
        {kindAnswer, "Answer", {B("D0")}, 7},
        {kindConfigAnswer, "ConfigAnswer", {B("AnswerID")}, 0},
        {kindBufferFull, "BufferFull", {}, 6},
        {kindRepeatNA, "RepeatNA", {}, 6},
        {kindWait, "Wait", {B("ms")}, 7},
        {kindDouble, "Double", {B("DoubleID"), W("Value", kDoubleValue)}, 11},
        {kindError, "Error", {B("Chyba")}, 7},
        {kindLong, "Long", {B("LongID"), W("Value", kLongValue)}, 11},
        {kindLine, "Line", {}, 6},
        {kindExtended, "Extended", {W("EID", kExtendedEid)}, 0},
        {kindText, "Text", {{"Text", FieldType::Text, {1, ByteOrder::LowFirst}}}, 0},
    };
    return table;
}

const std::vector<SubCommandInfo>& SubCommandTable()
{
    static const std::vector<SubCommandInfo> table{
        {0, "cfgFailed", {}, 7, 0},
        {1, "cfgInitConfig", {B("Magic1"), B("Magic2")}, 9, 0},
        {2, "cfgStopConfig", {}, 7, 0},
        {3, "cfgWriteEE", kWriteEE, 10, 8},
        {4, "cfgReadEE", kReadEE, 10, 0},
        {5, "cfgWriteI2C", {D()}, 7, 2},
        {6, "cfgReadI2C", {B("Adresa"), B("Délka")}, 9, 0},
        {7, "cfgOK", {}, 7, 0},
        {8, "cfgData", {}, 0, 0, false},
        {9, "cfgGetID", {}, 7, 0},
        {10, "cfgID", {W("DevType", kCfgDevType)}, 9, 0},
        {11, "cfgReset", {}, 7, 0},
        {12, "cfgHardware", {B("Command")}, 8, 0},
        {13, "cfgEraseFlash", {}, 7, 0},
        {14, "cfgWriteFlash", kWriteEE, 10, 8},
        {15, "cfgReadFlash", kReadEE, 10, 0},
        {16, "cfgWriteReg", {B("Adresa Lo"), B("Adresa Hi"), B("Hodnota")}, 10, 0},
        {17, "cfgReadReg", kAddr16, 9, 0},
        {18, "cfgMakeAccess", {}, 7, 0},
        {19, "cfgAccessed", {}, 7, 0},
        {20, "cfgGetVersion", {}, 7, 0},
        {21, "cfgVersion", {B("Rok"), B("Měsíc"), B("Den")}, 10, 0},
        {22, "cfgWriteExtMem", kWriteExt, 12, 8},
        {23, "cfgReadExtMem", kReadExt, 12, 0},
        {24, "cfgChangeID", {B("New ID")}, 8, 0},
        {25, "cfgEraseExtMem", {}, 7, 0},
        {26, "cfgWriteFlash32", kWriteExt, 12, 8},
        {27, "cfgReadFlash32", kReadExt, 12, 0},
        {28, "cfgDescription", {}, 7, 0},
        {29, "cfgProgress", {B("Progress")}, 8, 0},
        {30, "cfgFindFirstFile", {B("ParamList"), B("Attr"), Z("FileName")}, 10, 0},
        {31, "cfgFindNextFile", {}, 7, 0},
        {32, "cfgChDir", {Z("DirName")}, 8, 0},
        {33, "cfgFileInfo", {}, 0, 0, false},
        {34, "cfgOpenFile", {{"Mode", FieldType::TextFixed, {kCfgOpenFileModeWidth, ByteOrder::LowFirst}}, Z("FileName")}, 12, 0},
        {35, "cfgCloseFile", {}, 7, 0},
        {36, "cfgReadFile", {B("FileStamp"), B("Delka")}, 9, 0},
        {37, "cfgWriteFile", {B("FileStamp"), N("Delka"), D()}, 9, 4},
        {38, "cfgEraseFile", {Z("FileName")}, 8, 0},
        {39, "cfgLoadMemory", kReadExt, 12, 0},
        {40, "cfgWriteMemory", kWriteEE, 10, 8},
        {41, "cfgClearMemory", kReadExt, 12, 0},
        {42, "cfgRandChangeID", {W("RandID", kCfgRandId), B("New ID")}, 12, 0},
        {43, "cfgReadLumoVar", {B("VarNo")}, 8, 0},
        {44, "cfgWriteLumoVar", {B("VarNo"), W("Value", kCfgLumoVarValue)}, 10, 0},
        {45, "cfgPripojeniAudio", {}, 7, 0},
        {46, "cfgDefaultConfig", {}, 7, 0},
        {47, "cfgTestConnQuality", {B("Délka dat"), B("D0"), B("D1"), B("D2"), B("D3"), B("D4"), B("D5"), B("D6"), B("D7")}, 16, 0},
        {48, "cfgPing", {B("Na")}, 8, 0},
        {49, "cfgClear", {B("ParamType")}, 8, 0},
        {255, "cfgNotSupported", {}, 0, 0, false},
    };
    return table;
}

const KindInfo* FindKind(std::uint8_t code)
{
    if (code < 1 || code > 16)
        return nullptr;
    return &KindTable()[code - 1];
}

const SubCommandInfo* FindSubCommand(std::uint8_t code)
{
    const auto& t = SubCommandTable();
    if (code < 50)
        return &t[code];
    return code == 255 ? &t.back() : nullptr;
}


std::string KindName(std::uint8_t code)
{
    const KindInfo* k = FindKind(code);
    return k ? std::string(k->name) : std::string("???");
}

std::string KindNameOrHex(std::uint8_t code)
{
    const KindInfo* k = FindKind(code);
    return k ? std::string(k->name) : "?(" + base::hex2(code) + ")";
}

std::optional<std::uint8_t> KindCode(std::string_view name)
{
    for (const auto& k : KindTable())
        if (k.name == name)
            return k.code;
    return std::nullopt;
}

std::optional<std::uint8_t> SubCommandCode(std::string_view name)
{
    for (const auto& s : SubCommandTable())
        if (s.name == name)
            return s.code;
    return std::nullopt;
}

std::string SubCommandName(std::uint8_t code)
{
    const SubCommandInfo* s = FindSubCommand(code);
    return s ? std::string(s->name) : base::hex2(code);
}

std::optional<std::uint8_t> QuestionTypeCode(std::string_view name)
{
    if (name == "quStatus")
        return 1;
    if (name == "quData")
        return 2;
    return std::nullopt;
}

const std::vector<std::string>& SubCommandNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const auto& s : SubCommandTable())
            v.emplace_back(s.name);
        return v;
    }();
    return names;
}

std::uint8_t MessageCheckSum(const std::uint8_t* bytes, std::size_t count)
{
    unsigned sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum += bytes[i];
    return static_cast<std::uint8_t>(sum & 0xFF);
}

std::uint32_t readUnsigned(const std::uint8_t* data, std::size_t width, ByteOrder order)
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < width; ++i) {
        const std::size_t at = order == ByteOrder::HighFirst ? i : width - 1 - i;
        v = (v << 8) | data[at];
    }
    return v;
}

void appendUnsigned(Bytes& out, std::uint32_t value, std::size_t width, ByteOrder order)
{
    for (std::size_t i = 0; i < width; ++i) {
        const std::size_t shiftIndex = order == ByteOrder::LowFirst ? i : width - 1 - i;
        out.push_back(shiftIndex < 4 ? static_cast<std::uint8_t>(value >> (8 * shiftIndex)) : 0);
    }
}

} // namespace lumo::bus
