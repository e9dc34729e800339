#pragma once
#include <stdexcept>
#include <string>

namespace lumo::base {

// The one exception of the program: an input/output error of a file routine (name
// tables, HEX files, code tables, saving). Caught at the top of the event loop and
// shown in a box; everything else reports status numbers and texts.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;

    // "Soubor NAME nelze otevřít": a file that cannot be opened for reading, named as the
    // user knows it (UTF-8).
    static std::string cannotOpenText(const std::string& name) { return "Soubor " + name + " nelze otevřít"; }
    static FileError cannotOpen(const std::string& name) { return FileError(cannotOpenText(name)); }
};

} // namespace lumo::base
