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

// The two tables come as a pair from one folder: the first of searchDirs that holds
// DevTypes.txt; Extended.txt is read from that same folder only. Nothing when no folder
// holds DevTypes.txt.
std::optional<std::filesystem::path> findNameTableFolder(const std::vector<std::filesystem::path>& searchDirs);

// Loads both tables from the folder findNameTableFolder chooses; both stay empty when it
// finds none. Throws FileError when a file exists but cannot be read.
NameTables LoadNameTables(const std::vector<std::filesystem::path>& searchDirs);

// The folder of the running program (empty when it cannot be told).
std::filesystem::path programFolder();

// The user's own folder for the tables: $XDG_DATA_HOME/lumo-tester, or
// $HOME/.local/share/lumo-tester when XDG_DATA_HOME is unset, empty or not an absolute
// path; empty when neither tells a folder. Null pointers stand for unset variables.
std::filesystem::path userNameTableDir(const char* xdgDataHome, const char* home);

// The system's folder for the tables: the data folder of the installation the program
// belongs to (/usr/share/lumo-tester for a program in /usr/bin), found from the program's
// folder so that an installation can be moved as a whole; empty when the program's
// folder is unknown.
std::filesystem::path systemNameTableDir(const std::filesystem::path& programDir);

// Where the programs look for their name tables, in order: the current folder, the
// program's folder, the user's folder, the system's folder. Folders that cannot be told
// are left out. On Windows: the current folder, the program's folder (which is the
// installation's) and %APPDATA%\lumo-tester.
std::vector<std::filesystem::path> defaultNameTableDirs();

// Where the made-up sample tables may lie, in order: the examples of the installation the
// program belongs to, then the folders the build names (the sources' data folder).
std::vector<std::filesystem::path> sampleNameTableDirs();

// The folders the programs read their tables from. When simulating and no default folder
// holds DevTypes.txt, the made-up sample tables that describe the simulated installation
// are used, and notice says so (one line for stderr; empty otherwise). The samples are
// never installed where they would name real traffic: an installed program finds them
// among its documentation's examples, a program in the build folder in the sources.
struct NameTableChoice {
    std::vector<std::filesystem::path> dirs;
    std::string notice;
};
NameTableChoice chooseNameTableDirs(bool simulate);

} // namespace lumo::base
