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
};

} // namespace lumo::base
