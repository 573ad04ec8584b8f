#include "base/dynamic_library.h"

#include "base/constants.h"
#include "base/paths.h"

#include <dlfcn.h>

#include <system_error>

namespace velora {

DynamicLibrary::DynamicLibrary(const char* soname) : handle_(::dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) {
        const char* why = ::dlerror();
        error_ = why != nullptr ? why : soname;
    }
}

DynamicLibrary::DynamicLibrary(ProgramModule module) {
    const std::optional<std::filesystem::path> file = find_program_module(get_app_root(), module.file_name);
    if (!file) {
        error_ = missing_module_message(module.file_name);
        return;
    }
    handle_ = ::dlopen(file->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* why = ::dlerror();
        error_ = why != nullptr ? why : path_to_utf8(*file);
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

std::optional<std::filesystem::path> find_program_module(const std::filesystem::path& program_folder,
                                                         const char* file_name) {
    std::error_code ec;
    for (const std::filesystem::path& folder :
         {program_folder, program_folder / ".." / "lib" / std::string(PACKAGE_NAME)}) {
        const std::filesystem::path file = (folder / file_name).lexically_normal();
        if (std::filesystem::is_regular_file(file, ec)) {
            return file;
        }
    }
    return std::nullopt;
}

std::string missing_module_message(const char* file_name) {
    return "Module " + std::string(file_name) + " introuvable : réinstallez le paquet " + std::string(PACKAGE_NAME) +
           ".";
}

} // namespace velora
