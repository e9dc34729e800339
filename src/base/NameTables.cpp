#include "base/NameTables.h"

#include "base/FileError.h"
#include "base/HexText.h"

#include <fstream>

namespace lumo::base {

std::optional<NameLine> parseNameLine(std::string_view line)
{
    const auto eq1 = line.find('=');
    const std::string_view field1 = line.substr(0, eq1);
    std::string_view field2;
    if (eq1 != std::string_view::npos) {
        field2 = line.substr(eq1 + 1);
        field2 = field2.substr(0, field2.find('='));
    }
    // An empty field 1 reads as 0.
    const auto value = field1.empty() ? std::optional<std::uint32_t>(0) : parseHexDigits(field1);
    if (!value)
        return std::nullopt;
    return NameLine{*value, std::string(field2)};
}

std::vector<NameLine> readNameFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw FileError("Soubor " + path.string() + " nelze otevřít");
    std::vector<NameLine> out;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (auto parsed = parseNameLine(line))
            out.push_back(std::move(*parsed));
    }
    if (in.bad())
        throw FileError("Chyba při čtení souboru " + path.string());
    return out;
}

namespace {
std::optional<std::filesystem::path> findFile(const std::vector<std::filesystem::path>& dirs,
                                              const char* name)
{
    std::error_code ec;
    for (const auto& dir : dirs) {
        auto candidate = dir.empty() ? std::filesystem::path(name) : dir / name;
        if (std::filesystem::is_regular_file(candidate, ec))
            return candidate;
    }
    return std::nullopt;
}
} // namespace

NameTables LoadNameTables(const std::vector<std::filesystem::path>& searchDirs)
{
    NameTables tables;
    const auto devTypes = findFile(searchDirs, "DevTypes.txt");
    if (!devTypes)
        return tables;
    for (auto& l : readNameFile(*devTypes))
        tables.devTypes.push_back({static_cast<std::int32_t>(l.number), std::move(l.text)});
    if (const auto extended = findFile(searchDirs, "Extended.txt")) {
        for (auto& l : readNameFile(*extended)) {
            tables.extendedTypes.push_back(static_cast<std::uint8_t>(l.number & 0xFF));
            tables.extendedDescriptions.push_back(std::move(l.text));
        }
    }
    return tables;
}

} // namespace lumo::base
