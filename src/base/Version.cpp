/*
 * Provides the build's identity: the build date text from the generated header, and the version
 * text formatted from the four build components. The version text is cached on its first use.
 */
#include "base/Version.h"

#include "BuildDate.h"
#include "BuildInfo.h"
#include "base/NumberText.h"

namespace lumo::base {

const char* const kBuildDate = LUMO_BUILD_DATE;

std::string formatFileVersion(const std::vector<std::string>& components)
{
    if (components.size() != 4)
        return "No build information available";
    std::string out;
    for (std::size_t i = 0; i < 4; ++i) {
        long long v = 0;
        // Each component must read as a whole number that is not negative. A leading "+" is
        // accepted and leading zeros drop, so "01" shows as 1.
        if (!parseWholeNumber(components[i], v) || v < 0)
            return "No build information available";
        if (i)
            out += '.';
        out += std::to_string(v);
    }
    return out;
}

std::string FileVersionText()
{
    static const std::string text =
        formatFileVersion({LUMO_VERSION_MAJOR, LUMO_VERSION_MINOR, LUMO_VERSION_PATCH, LUMO_VERSION_TWEAK});
    return text;
}

BuildDate parseBuildDate(const std::string& text)
{
    BuildDate d;
    int* fields[] = {&d.year, &d.month, &d.day};
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const auto slash = text.find('/', start);
        long long v = 0;
        // The parse result is not checked. Empty or non-numeric fields stay 0 because v starts at
        // 0, and a text with fewer slashes leaves the later fields 0, so "2026/12" gives day 0.
        parseWholeNumber(text.substr(start, slash == std::string::npos ? std::string::npos : slash - start), v);
        *fields[i] = static_cast<int>(v);
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return d;
}

} // namespace lumo::base
