#include "support/LoadedLibrary.h"

#include <dlfcn.h>

namespace lumo::test {

void* loadedLibraryFunction(const std::string& library, const char* function)
{
    void* lib = ::dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!lib)
        return nullptr;
    void* f = ::dlsym(lib, function);
    ::dlclose(lib); // the earlier load keeps it in memory
    return f;
}

} // namespace lumo::test
