/*
 * Opens shared libraries at run time and looks up functions in them, with one implementation over
 * LoadLibraryExW and GetProcAddress and another over dlopen and dlsym. Failure is not thrown: a
 * constructor leaves the handle null and puts the reason in error_, and a later symbol() returns
 * null without changing that reason. Modules of the installation are first located on the disk, so
 * the loader receives a path rather than a bare name to search for. No handle is closed here, so
 * function pointers already bound outlive the object.
 */
#include "base/dynamic_library.h"

#include "base/constants.h"
#include "base/paths.h"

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
        // A length of -1 makes the count include the terminating zero: "SDL2.dll" gives n = 9, and
        // the string is cut back to 8 characters.
        wide.resize(static_cast<std::size_t>(n - 1));
    }
    return wide;
}

// The system's wording of the thread's last failure, in UTF-8 (the loader's words, as dlerror's).
std::string last_error_text(const char* what) {
    // Read before anything else here, since a later system call may replace the thread's error
    // code.
    const DWORD code = ::GetLastError();
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in `text`, hence
    // the cast and the LocalFree below, which accepts null when no message was found.
    // IGNORE_INSERTS leaves marks such as %1 alone, as no arguments are passed for them.
    const DWORD n =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string why = what;
    if (n > 0 && text != nullptr) {
        const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
        std::string utf8(static_cast<std::size_t>(size), '\0');
        ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), utf8.data(), size, nullptr, nullptr);
        // System messages usually end in a line break, which would split the sentence this text is
        // put into.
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

} // namespace

DynamicLibrary::DynamicLibrary(const char* soname) : handle_(reinterpret_cast<void*>(load_library(soname))) {
    if (handle_ == nullptr) {
        error_ = last_error_text(soname);
    }
}

DynamicLibrary::DynamicLibrary(ProgramModule module) {
    const std::optional<std::filesystem::path> file = find_program_module(get_app_root(), module.file_name);
    if (!file) {
        error_ = missing_module_message(module.file_name);
        return;
    }
    const std::string name = path_to_utf8(*file);
    handle_ = reinterpret_cast<void*>(load_library(name.c_str()));
    if (handle_ == nullptr) {
        error_ = last_error_text(name.c_str());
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

// RTLD_NOW makes an unresolved function fail here, where it can be reported, not at its first
// call. RTLD_LOCAL keeps the library's symbols out of the lookups of libraries loaded later.
DynamicLibrary::DynamicLibrary(const char* soname) : handle_(::dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) {
        // dlerror forgets its message once read, so it is called once and the result kept.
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
    // The call above discards any older message, so the one read after a failure belongs to this
    // lookup.
    void* found = ::dlsym(handle_, name);
    if (found == nullptr) {
        const char* why = ::dlerror();
        error_ = why != nullptr ? why : name;
    }
    return found;
}

#endif

// The first regular file found wins, so a module beside the program hides the packaged one. For a
// program in /usr/bin, the second candidate becomes /usr/lib/velora-zivov/ plus the file name once
// ".." is folded. The error_code overload turns a folder that is absent or cannot be read into
// "not found" instead of an exception.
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
