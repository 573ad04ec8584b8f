#include "base/dynamic_library.h"

#include <dlfcn.h>

#include <system_error>

namespace velora {

DynamicLibrary::DynamicLibrary(const char* soname) : handle_(::dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) {
        const char* why = ::dlerror();
        error_ = why != nullptr ? why : soname;
    }
}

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

std::filesystem::path program_module(const char* file_name) {
    std::error_code ec;
    const std::filesystem::path beside = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / file_name;
    if (!ec && std::filesystem::exists(beside, ec)) {
        return beside;
    }
    return std::filesystem::path(VELORA_MODULE_DIR) / file_name;
}

} // namespace velora
