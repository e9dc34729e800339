#include "support/LoadedLibrary.h"

#include <windows.h>

namespace lumo::test {

void* loadedLibraryFunction(const std::string& library, const char* function)
{
    // A module the process has loaded, found by the name or path it was loaded with.
    HMODULE lib = ::GetModuleHandleA(library.c_str());
    if (!lib)
        return nullptr;
    return reinterpret_cast<void*>(::GetProcAddress(lib, function));
}

} // namespace lumo::test
