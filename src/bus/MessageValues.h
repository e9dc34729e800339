#pragma once
#include "bus/SingleFloat.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace lumo::base {
struct NameTables;
} // namespace lumo::base

namespace lumo::bus {

// Where the values of a received message sit, read the same way by the traffic log and
// by everything that counts or plots them.
//
// Byte, Double, Long: the ID in byte 5, the value from byte 6 (one byte, or four bytes
// low byte first). Extended: the EID in bytes 5 and 6 (low byte first), the value from
// byte 7. A cfgID answer (ConfigAnswer, sub-command 10): the device type in bytes 6
// and 7, low byte first, as devices send it.
constexpr std::size_t posValueId = 5;
constexpr std::size_t posValue = 6;
constexpr std::size_t posExtendedEid = 5;
constexpr std::size_t posExtendedValue = 7;
constexpr std::size_t posSubCommand = 5;
constexpr std::size_t posDevType = 6;
constexpr std::uint8_t subCfgId = 10;

// The value type of the Extended table entry an EID names: EIDs 1 up to the last entry
// have one; EID 0 (the first line describes no message), an EID beyond the table and an
// empty table have none. A type found here also has its description at the same index.
std::optional<std::uint8_t> extendedValueType(const base::NameTables& tables, std::uint32_t eid);

// The device-type code of a cfgID answer from its bytes 6 and 7.
constexpr std::int32_t reportedDevType(std::uint8_t byte6, std::uint8_t byte7) { return byte6 + 256 * byte7; }

// The name of the last DevTypes entry with the code (entries are in file order and
// duplicates stay), nullptr when none has it.
const std::string* devTypeName(const base::NameTables& tables, std::int32_t code);

// How a numeric value is stored on the bus.
enum class ValueForm : std::uint8_t {
    Byte,     // one byte, 0..255
    Single,   // four bytes low byte first, IEEE single
    Unsigned, // four bytes low byte first, unsigned 32-bit
};

// The one numeric value a message carries: Byte, Double and Long messages, and Extended
// messages whose table entry has value type 3, 11 or 13.
struct NumericValue {
    std::uint8_t kind = 0; // kindByte, kindDouble, kindLong or kindExtended
    std::uint16_t id = 0;  // ByteID / DoubleID / LongID, or the EID
    ValueForm form = ValueForm::Byte;
    std::uint32_t raw = 0; // the byte, the single's bits, or the unsigned number
    double value() const;
};

// The numeric value of a received message (bytes[0 .. count-1]; byte 3 is its own
// length). Nothing when the kind carries none, when the Extended entry is not numeric
// or unknown, or when a value byte lies at or beyond the check byte or beyond what was
// received. The check sum is not looked at here.
std::optional<NumericValue> numericValue(const std::uint8_t* bytes, std::size_t count,
                                         const base::NameTables& tables);

// Whether a received message is whole and intact: at least 6 bytes long by its own
// length byte, all of them received, and its check byte equal to the sum of the others.
bool isIntactMessage(const std::uint8_t* bytes, std::size_t count);

} // namespace lumo::bus
