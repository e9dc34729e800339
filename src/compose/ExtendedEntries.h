#pragma once
#include "base/NameTables.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The composer's view of the extended-message table: an entry's position is its EID,
// its description "Name;field;field..." names the message and its parameters.
namespace lumo::compose {

// Value types of extended entries; they coincide with the kind codes whose value form
// the parameters take.
enum ExtendedValueType : std::uint8_t {
    extByte = 3,   // one byte, titled with field 2
    extArray = 4,  // a count byte, then the parameter fields
    extDouble = 11, // IEEE single precision, 4 bytes low byte first
    extLong = 13,  // unsigned 32 bits, low byte first
};

// The description split at ";" (field 1 is fields[0]).
std::vector<std::string_view> descriptionFields(std::string_view description);
// Field 1 of the description: the entry's name.
std::string_view extendedEntryName(std::string_view description);

// The EID a cell of column 5 names: an entry name (exact, first match in table order),
// failing that a hex number. Nothing when neither.
std::optional<std::uint32_t> extendedEid(const base::NameTables& tables, std::string_view text);

// The entry a cell of column 5 names, when it is one that describes a message:
// positions 1 up to the highest index (position 0 describes none).
std::optional<int> extendedEntry(const base::NameTables& tables, std::string_view text);

// The names of entries 1.. in table order: the pick list of column 5.
std::vector<std::string> extendedPickList(const base::NameTables& tables);

} // namespace lumo::compose
