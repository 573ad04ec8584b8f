/*
 * Loads a shared library and looks up its symbols, reporting failure through null and error_
 * rather than an exception.
 */
#include "app/dynamic_library.h"

#include <dlfcn.h>

namespace velora {

DynamicLibrary::DynamicLibrary(const char* soname) : handle_(::dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) {
        const char* why = ::dlerror();
        error_ = why != nullptr ? why : soname;
    }
}

// Clearing dlerror first keeps an older failure's message out of error_.
void* DynamicLibrary::symbol(const char* name) {
    if (handle_ == nullptr) {
        return nullptr;
    }
    ::dlerror();
    void* found = ::dlsym(handle_, name);
    if (found == nullptr) {
        const char* why = ::dlerror();
        error_ = why != nullptr ? why : name;
    }
    return found;
}

} // namespace velora
