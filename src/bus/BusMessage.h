#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::bus {

using Bytes = std::vector<std::uint8_t>;

// Byte positions of a bus message. Delka (byte 3) is the total length, counting byte 0
// and the check-sum byte, which is the last one (Delka - 1).
enum MessageByte : std::size_t {
    posKind = 0,
    posKomu = 1,
    posOdkud = 2,
    posDelka = 3,
    posUid = 4,
    posParams = 5,
};

constexpr std::size_t kMinMessageLength = 6;
constexpr std::size_t kMaxMessageLength = 255;

// Message kinds (byte 0).
enum Kind : std::uint8_t {
    kindConfig = 1,
    kindAccept = 2,
    kindByte = 3,
    kindArray = 4,
    kindQuestion = 5,
    kindAnswer = 6,
    kindConfigAnswer = 7,
    kindBufferFull = 8,
    kindRepeatNA = 9,
    kindWait = 10,
    kindDouble = 11,
    kindError = 12,
    kindLong = 13,
    kindLine = 14,
    kindExtended = 15,
    kindText = 16,
};

// One message of the bus, 6 to 255 bytes, as received or composed.
struct BusMessage {
    Bytes bytes;

    std::uint8_t kind() const { return at(posKind); }
    std::uint8_t komu() const { return at(posKomu); }
    std::uint8_t odkud() const { return at(posOdkud); }
    std::uint8_t delka() const { return at(posDelka); }
    std::uint8_t uid() const { return at(posUid); }
    // Byte i, or 0 when the message is shorter.
    std::uint8_t at(std::size_t i) const { return i < bytes.size() ? bytes[i] : 0; }
};

// Width and byte order of a parameter field wider than one byte.
enum class ByteOrder { LowFirst, HighFirst };
struct FieldWidth {
    std::uint8_t width;
    ByteOrder order;
};
constexpr FieldWidth kLongValue{4, ByteOrder::LowFirst};        // kind 13 "Value", unsigned
constexpr FieldWidth kDoubleValue{4, ByteOrder::LowFirst};      // kind 11 "Value", IEEE single
constexpr FieldWidth kExtendedEid{2, ByteOrder::LowFirst};      // kind 15 "EID"
constexpr FieldWidth kExtendedWideValue{4, ByteOrder::LowFirst}; // extended value types 11, 13
constexpr ByteOrder kExtendedCountedOrder = ByteOrder::HighFirst; // extended "name(n)" fields
constexpr FieldWidth kCfgDevType{2, ByteOrder::HighFirst};      // cfgID "DevType"
constexpr FieldWidth kCfgRandId{4, ByteOrder::HighFirst};       // cfgRandChangeID "RandID"
constexpr FieldWidth kCfgLumoVarValue{2, ByteOrder::HighFirst}; // cfgWriteLumoVar "Value"
constexpr std::size_t kCfgOpenFileModeWidth = 4;                 // text bytes, zero padded

// Unsigned value of `width` bytes starting at `data`, in the given order.
std::uint32_t readUnsigned(const std::uint8_t* data, std::size_t width, ByteOrder order);
// The low `width` bytes of value in the given order, appended to out.
void appendUnsigned(Bytes& out, std::uint32_t value, std::size_t width, ByteOrder order);

// Sub-command codes (byte 5 of Config and ConfigAnswer), named as the table names them.
enum SubCommand : std::uint8_t {
    cfgFailed = 0,
    cfgInitConfig = 1,
    cfgStopConfig = 2,
    cfgWriteEE = 3,
    cfgReadEE = 4,
    cfgWriteI2C = 5,
    cfgReadI2C = 6,
    cfgOK = 7,
    cfgData = 8,
    cfgGetID = 9,
    cfgID = 10,
    cfgReset = 11,
    cfgHardware = 12,
    cfgEraseFlash = 13,
    cfgWriteFlash = 14,
    cfgReadFlash = 15,
    cfgWriteReg = 16,
    cfgReadReg = 17,
    cfgMakeAccess = 18,
    cfgAccessed = 19,
    cfgGetVersion = 20,
    cfgVersion = 21,
    cfgWriteExtMem = 22,
    cfgReadExtMem = 23,
    cfgChangeID = 24,
    cfgEraseExtMem = 25,
    cfgWriteFlash32 = 26,
    cfgReadFlash32 = 27,
    cfgDescription = 28,
    cfgProgress = 29,
    cfgFindFirstFile = 30,
    cfgFindNextFile = 31,
    cfgChDir = 32,
    cfgFileInfo = 33,
    cfgOpenFile = 34,
    cfgCloseFile = 35,
    cfgReadFile = 36,
    cfgWriteFile = 37,
    cfgEraseFile = 38,
    cfgLoadMemory = 39,
    cfgWriteMemory = 40,
    cfgClearMemory = 41,
    cfgRandChangeID = 42,
    cfgReadLumoVar = 43,
    cfgWriteLumoVar = 44,
    cfgPripojeniAudio = 45,
    cfgDefaultConfig = 46,
    cfgTestConnQuality = 47,
    cfgPing = 48,
    cfgClear = 49,
    cfgNotSupported = 255,
};

// Where the fields of a sub-command start: the byte after the sub-command code.
constexpr std::size_t posSubParams = posParams + 1;

// How a parameter field is filled.
enum class FieldType {
    Byte,      // one byte
    Count,     // one byte that counts the data bytes that follow ("Délka" = n)
    Data,      // data bytes "D0", "D1", ... (as many as the count or the length allows)
    Wide,      // several bytes, see FieldSpec::width
    TextZero,  // text bytes followed by one zero byte
    TextFixed, // text bytes padded with zeros to FieldSpec::width
    Text,      // text bytes, no terminator
};

// What the bytes of a field mean, beyond their width and order.
enum class ValueKind : std::uint8_t {
    Number, // an unsigned number
    Single, // IEEE single precision (four bytes)
    Name,   // a code that has names: a sub-command, a question type, an EID, a device type
    Text,   // characters
};

// One field of a kind or sub-command. position is its first byte in the message; the
// table fills it in from the order and widths of the fields (a field after a text of
// varying length has none: 0). A Data field's title is the first of its cells' titles.
// preset is what the composer's layout writes into the field's cell, or into each cell
// of a Data field (nullptr: the cell keeps its text). logLabel names the field in the
// log's line ("Value" in " Value=12"), empty where the log shows it by a rule of its own.
struct FieldSpec {
    std::string_view title;
    FieldType type = FieldType::Byte;
    FieldWidth width{1, ByteOrder::LowFirst};
    ValueKind value = ValueKind::Number;
    const char* preset = nullptr;
    std::string_view logLabel{};
    std::uint8_t position = 0;
};

// Row of the kind table: name, parameter fields from byte 5, and the Delka that the
// composer installs (0 when it depends on the message: Config, ConfigAnswer, Extended,
// Text). The composer's layout of the kind also writes lengthPreset into "Delka" and
// checkSumPreset into the check-sum cell (nullptr: the cell keeps its text); the
// layout of ConfigAnswer is a rule of the composer's own (it keeps wider grids).
struct KindInfo {
    std::uint8_t code;
    std::string_view name;
    std::vector<FieldSpec> params;
    std::uint8_t length;
    std::string_view lengthPreset{};
    const char* checkSumPreset = nullptr;
};

// Row of the configuration sub-command table (byte 5 of Config and ConfigAnswer):
// fields from byte 6, and the installed length as base + data count (+ text bytes).
// hasLayout is false for the codes that leave the previous layout in place.
struct SubCommandInfo {
    std::uint8_t code;
    std::string_view name;
    std::vector<FieldSpec> params;
    std::uint8_t baseLength;
    std::uint8_t defaultCount; // n of "Délka" data, 0 when there is no counted data
    bool hasLayout = true;
};

const std::vector<KindInfo>& kindTable();                // 16 rows, codes 1..16
const std::vector<SubCommandInfo>& subCommandTable();    // 51 rows in code order, 255 last
const KindInfo* findKind(std::uint8_t code);
const SubCommandInfo* findSubCommand(std::uint8_t code);
// The row a name gives (exact, case-sensitive); nullptr when no row has it.
const KindInfo* findKind(std::string_view name);
const SubCommandInfo* findSubCommand(std::string_view name);
// The field that starts at byte `position`; nullptr when none of the fields does.
const FieldSpec* fieldAt(const std::vector<FieldSpec>& fields, std::size_t position);

// Name of a kind code, "???" outside 1..16.
std::string KindName(std::uint8_t code);
// As KindName, but an unknown code gives "?(1F)".
std::string KindNameOrHex(std::uint8_t code);
// Inverse of KindName (exact, case-sensitive).
std::optional<std::uint8_t> KindCode(std::string_view name);
// Inverse of the sub-command table (codes 0..49 and 255).
std::optional<std::uint8_t> SubCommandCode(std::string_view name);
// Sub-command name, or the code as two upper-case hex digits when it has none.
std::string SubCommandName(std::uint8_t code);
// "quStatus" -> 1, "quData" -> 2.
std::optional<std::uint8_t> QuestionTypeCode(std::string_view name);
// The 51 sub-command names in code order, cfgNotSupported (255) at position 50.
const std::vector<std::string>& SubCommandNames();

// Low 8 bits of the plain sum of the given bytes (bytes 0 .. Delka-2 of a message).
std::uint8_t MessageCheckSum(const std::uint8_t* bytes, std::size_t count);
inline std::uint8_t MessageCheckSum(const Bytes& bytes) { return MessageCheckSum(bytes.data(), bytes.size()); }

} // namespace lumo::bus
