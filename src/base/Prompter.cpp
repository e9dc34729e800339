/*
 * Completes a file name with a default extension, checking only the last path component for a dot.
 */
#include "base/Prompter.h"

namespace lumo::base {

std::string withDefaultExtension(const std::string& fileName, const std::string& extension)
{
    if (extension.empty() || fileName.empty())
        return fileName;
    const auto slash = fileName.find_last_of('/');
    const auto base = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = fileName.find_last_of('.');
    // Requiring dot > base ignores a leading dot and dots in folder names: "a.b/x" with "html"
    // gives "a.b/x.html", ".cfg" gives ".cfg.html".
    if (dot != std::string::npos && dot > base)
        return fileName;
    // The extension may be given with or without its dot.
    return fileName + (extension.front() == '.' ? extension : "." + extension);
}

} // namespace lumo::base
