/*
 * Reads the number=text name tables and works out where to look for them. readNameFile applies
 * parseNameLine to each line of a file and throws FileError when the file cannot be opened or
 * read. LoadNameTables reads DevTypes.txt and an optional Extended.txt from the first search
 * folder holding DevTypes.txt. The folder lists come from defaultNameTableDirs and
 * sampleNameTableDirs, and chooseNameTableDirs picks between them.
 */
#include "base/NameTables.h"

#include "base/FileError.h"
#include "base/HexText.h"
#include "base/Utf8Path.h"

#include "InstallPaths.h"

#include <cstdlib>
#include <fstream>

#ifdef _WIN32
#include <windows.h>
#endif

namespace lumo::base {

std::optional<NameLine> parseNameLine(std::string_view line)
{
    // Example: "1A=Name=extra" gives number 0x1A and text "Name"; a line without '=' gives an
    // empty text.
    const auto eq1 = line.find('=');
    const std::string_view field1 = line.substr(0, eq1);
    std::string_view field2;
    if (eq1 != std::string_view::npos) {
        field2 = line.substr(eq1 + 1);
        field2 = field2.substr(0, field2.find('='));
    }
    // An empty field 1 reads as 0.
    const auto value = field1.empty() ? std::optional<std::uint32_t>(0) : parseHexDigits(field1);
    // A field 1 that is not hex makes the line unreadable, and readNameFile skips it.
    if (!value)
        return std::nullopt;
    return NameLine{*value, std::string(field2)};
}

std::vector<NameLine> readNameFile(const std::filesystem::path& path)
{
    // Binary mode keeps the CR of CRLF lines, so it is stripped by hand below.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw FileError::cannotOpen(utf8FromPath(path));
    std::vector<NameLine> out;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (auto parsed = parseNameLine(line))
            out.push_back(std::move(*parsed));
    }
    if (in.bad())
        throw FileError("Chyba při čtení souboru " + utf8FromPath(path));
    return out;
}

namespace {
constexpr const char* kDevTypesName = "DevTypes.txt";
constexpr const char* kExtendedName = "Extended.txt";

std::filesystem::path inFolder(const std::filesystem::path& dir, const char* name)
{
    // An empty folder stands for the current directory through the bare name.
    return dir.empty() ? std::filesystem::path(name) : dir / name;
}

bool isFile(const std::filesystem::path& p)
{
    std::error_code ec;
    // Filesystem errors read as no file, so an unreadable folder is passed over.
    return std::filesystem::is_regular_file(p, ec);
}
} // namespace

std::optional<std::filesystem::path> findNameTableFolder(const std::vector<std::filesystem::path>& searchDirs)
{
    for (const auto& dir : searchDirs)
        if (isFile(inFolder(dir, kDevTypesName)))
            return dir;
    return std::nullopt;
}

NameTables LoadNameTables(const std::vector<std::filesystem::path>& searchDirs)
{
    NameTables tables;
    const auto folder = findNameTableFolder(searchDirs);
    if (!folder)
        return tables;
    // Once the folder is chosen DevTypes.txt must read or FileError escapes; Extended.txt may be
    // missing.
    for (auto& l : readNameFile(inFolder(*folder, kDevTypesName)))
        tables.devTypes.push_back({static_cast<std::int32_t>(l.number), std::move(l.text)});
    const auto extended = inFolder(*folder, kExtendedName);
    if (isFile(extended)) {
        for (auto& l : readNameFile(extended)) {
            // Only the low byte is kept, e.g. 0x1FF becomes 0xFF; both vectors grow together, so
            // index i pairs a type with its description.
            tables.extendedTypes.push_back(static_cast<std::uint8_t>(l.number & 0xFF));
            tables.extendedDescriptions.push_back(std::move(l.text));
        }
    }
    return tables;
}

std::filesystem::path programFolder()
{
#ifdef _WIN32
    // Long paths need more than MAX_PATH; the call cuts the name when the buffer is short.
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        // A result equal to the buffer size means the name was cut; the buffer doubles up to 32768
        // characters before giving up with an empty path.
        const DWORD n = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (n == 0)
            return {};
        if (n < name.size()) {
            name.resize(n);
            return std::filesystem::path(name).parent_path();
        }
        if (name.size() >= 32768)
            return {};
        name.resize(name.size() * 2);
    }
#else
    std::error_code ec;
    // An empty path when the link cannot be read; the folder lists leave it out.
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : self.parent_path();
#endif
}

std::filesystem::path userNameTableDir(const char* xdgDataHome, const char* home)
{
    // A relative XDG_DATA_HOME is invalid and ignored, as an unset one is.
    if (xdgDataHome && std::filesystem::path(xdgDataHome).is_absolute())
        return std::filesystem::path(xdgDataHome) / "lumo-tester";
    // E.g. HOME /home/u gives /home/u/.local/share/lumo-tester; an empty HOME counts as unset.
    if (home && *home)
        return std::filesystem::path(home) / ".local/share/lumo-tester";
    return {};
}

std::filesystem::path systemNameTableDir(const std::filesystem::path& programDir)
{
    if (programDir.empty())
        return {};
    // lexically_normal folds any '..' steps of the install-relative path.
    return (programDir / LUMO_INSTALLED_TABLES_DIR).lexically_normal();
}

std::vector<std::filesystem::path> defaultNameTableDirs()
{
    // Order is priority: findNameTableFolder takes the first folder holding DevTypes.txt, so the
    // current directory beats the program's folder, the user's and the system one.
    std::vector<std::filesystem::path> dirs;
    std::error_code ec;
    const auto current = std::filesystem::current_path(ec);
    if (!ec)
        dirs.push_back(current);
    const auto program = programFolder();
    if (!program.empty())
        dirs.push_back(program);
#ifdef _WIN32
    // The user's folder is %APPDATA%\lumo-tester, read as UTF-16 so that a user name with
    // any letters stays whole. The installation's own folder is the program's folder.
    if (const wchar_t* appData = ::_wgetenv(L"APPDATA"); appData && *appData)
        dirs.push_back(std::filesystem::path(appData) / "lumo-tester");
#else
    if (auto user = userNameTableDir(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")); !user.empty())
        dirs.push_back(std::move(user));
    if (auto system = systemNameTableDir(program); !system.empty())
        dirs.push_back(std::move(system));
#endif
    return dirs;
}

std::vector<std::filesystem::path> sampleNameTableDirs()
{
    // The installed examples come first: an installed program on a machine that also
    // holds the sources names its own files.
    std::vector<std::filesystem::path> dirs;
    if (const auto program = programFolder(); !program.empty())
        dirs.push_back((program / LUMO_INSTALLED_EXAMPLES_DIR).lexically_normal());
    for (const char* samples : {LUMO_SAMPLE_TABLES_DIRS})
        dirs.emplace_back(samples);
    return dirs;
}

NameTableChoice chooseNameTableDirs(bool simulate)
{
    NameTableChoice choice{defaultNameTableDirs(), {}};
    // Real devices keep the default list even without a table; a simulation looks in the samples
    // and, when none hold one, keeps the defaults with no notice, so LoadNameTables returns empty
    // tables.
    if (!simulate || findNameTableFolder(choice.dirs))
        return choice;
    if (const auto samples = findNameTableFolder(sampleNameTableDirs())) {
        choice.dirs = {*samples};
        choice.notice =
            "DevTypes.txt nenalezen; simulovaná instalace je pojmenována podle ukázkových tabulek v " +
            utf8FromPath(*samples);
    }
    return choice;
}

} // namespace lumo::base
