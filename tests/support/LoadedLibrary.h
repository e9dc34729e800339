#pragma once
#include <string>

namespace lumo::test {

// The address of a function in a shared library that the process has loaded already
// (by the same name or path); null when the library or the function is not there.
void* loadedLibraryFunction(const std::string& library, const char* function);

} // namespace lumo::test
