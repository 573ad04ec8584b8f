#include "base/dynamic_library.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <system_error>

namespace velora {

#ifdef _WIN32

namespace {

std::wstring wide_of_utf8(const char* utf8) {
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring wide(n > 0 ? static_cast<std::size_t>(n) : 0U, L'\0');
    if (n > 0) {
        ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), n);
        wide.resize(static_cast<std::size_t>(n - 1));
    }
    return wide;
}

// The system's wording of the thread's last failure, in UTF-8 (the loader's words, as dlerror's).
std::string last_error_text(const char* what) {
    const DWORD code = ::GetLastError();
    wchar_t* text = nullptr;
    const DWORD n =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string why = what;
    if (n > 0 && text != nullptr) {
        const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
        std::string utf8(static_cast<std::size_t>(size), '\0');
        ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), utf8.data(), size, nullptr, nullptr);
        while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == ' ')) {
            utf8.pop_back();
        }
        why += ": " + utf8;
    }
    ::LocalFree(text);
    return why;
}

// A full path's own folder is searched for the libraries it needs (those of a module beside the
// program); a bare name follows the system's order, the program's folder first.
HMODULE load_library(const char* soname) {
    const std::wstring wide = wide_of_utf8(soname);
    const bool has_folder = wide.find_first_of(L"\\/") != std::wstring::npos;
    return ::LoadLibraryExW(wide.c_str(), nullptr, has_folder ? LOAD_WITH_ALTERED_SEARCH_PATH : 0);
}

std::filesystem::path running_program(std::error_code& ec) {
    std::wstring file(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, file.data(), static_cast<DWORD>(file.size()));
        if (n == 0) {
            ec.assign(static_cast<int>(::GetLastError()), std::system_category());
            return {};
        }
        if (n < file.size()) {
            file.resize(n);
            return std::filesystem::path(file);
        }
        file.resize(file.size() * 2);
    }
}

} // namespace

DynamicLibrary::DynamicLibrary(const char* soname) : handle_(reinterpret_cast<void*>(load_library(soname))) {
    if (handle_ == nullptr) {
        error_ = last_error_text(soname);
    }
}

void* DynamicLibrary::symbol(const char* name) {
    if (handle_ == nullptr) {
        return nullptr;
    }
    void* found = reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle_), name));
    if (found == nullptr) {
        error_ = last_error_text(name);
    }
    return found;
}

#else

namespace {

std::filesystem::path running_program(std::error_code& ec) {
    return std::filesystem::read_symlink("/proc/self/exe", ec);
}

} // namespace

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

#endif

std::filesystem::path program_module(const char* file_name) {
    std::error_code ec;
    const std::filesystem::path beside = running_program(ec).parent_path() / file_name;
    if (!ec && std::filesystem::exists(beside, ec)) {
        return beside;
    }
    return std::filesystem::path(VELORA_MODULE_DIR) / file_name;
}

} // namespace velora
