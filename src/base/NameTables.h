#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::base {

struct DevTypeEntry {
    std::int32_t code;
    std::string name;
};

// DevTypes.txt and Extended.txt as read at start. Entries stay in file order,
// duplicates included. The position of an extended entry is the extended-message
// identifier (EID); position 0 describes no message.
struct NameTables {
    std::vector<DevTypeEntry> devTypes;
    std::vector<std::uint8_t> extendedTypes;      // value type: the low 8 bits of field 1
    std::vector<std::string> extendedDescriptions; // "Name;field;field..."

    int devTypeHighIndex() const { return static_cast<int>(devTypes.size()) - 1; }
    int extendedHighIndex() const { return static_cast<int>(extendedTypes.size()) - 1; }
};

// One line split at "=": field 1 before the first "=", field 2 up to the second "="
// (or the end). Field 1 must be hexadecimal digits only (empty reads as 0); values
// above 7FFFFFFF wrap to negative 32-bit numbers. Nothing when the line is skipped.
struct NameLine {
    std::uint32_t number;
    std::string text;
};
std::optional<NameLine> parseNameLine(std::string_view line);

// Reads a table file; CR LF and LF line ends, a last line without end included.
// Throws FileError when the file exists but cannot be read.
std::vector<NameLine> readNameFile(const std::filesystem::path& path);

// Loads both tables. Each file is looked for by its bare name in each folder of
// searchDirs in turn (the current directory first, then the program's folder);
// Extended.txt only when DevTypes.txt was found.
NameTables LoadNameTables(const std::vector<std::filesystem::path>& searchDirs);

} // namespace lumo::base
