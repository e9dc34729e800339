#pragma once
#include <string>
#include <vector>

namespace lumo::base {

// The build date the program shows in its caption and checks firmware dates against:
// "YYYY/MM/DD", the date (UTC) of the commit built, or SOURCE_DATE_EPOCH's when the
// build was given one (cmake/BuildDate.cmake).
extern const char* const kBuildDate;

// "major.minor.release.build" of the program, or "No build information available".
std::string FileVersionText();
// The same text for given version components; any missing or non-numeric component
// means there is no information.
std::string formatFileVersion(const std::vector<std::string>& components);

struct BuildDate {
    int year = 0, month = 0, day = 0;
};
// "2026/12/15" split at "/" into three whole numbers.
BuildDate parseBuildDate(const std::string& text);

} // namespace lumo::base
