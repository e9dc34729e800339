#include "support/FileSizeLimit.h"

namespace lumo::test {

// Windows limits no file size per process.
FileSizeLimit::FileSizeLimit(long long) {}

FileSizeLimit::~FileSizeLimit() = default;

} // namespace lumo::test
