#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace velora {

// A shared library opened when a subsystem first needs it (the audio output, the network), not
// when the program starts: the window and velora-cli start with fewer libraries to load and
// relocate. The library stays loaded for the life of the process.
// A module of this installation, by its file name (velora-pdf.so): see find_program_module().
struct ProgramModule {
    const char* file_name;
};

class DynamicLibrary {
public:
    // Opens `soname` (resolving every symbol now); loaded() tells whether that worked.
    explicit DynamicLibrary(const char* soname);
    // Opens a module of ours where find_program_module() finds it; when it is nowhere, error()
    // says so in French and names the package to reinstall.
    explicit DynamicLibrary(ProgramModule module);
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    // Why the library or the last symbol asked for could not be had (the loader's words).
    const std::string& error() const { return error_; }

    // Sets `function` to the library's function `name`; false (and error()) when there is none.
    template <typename Function> bool bind(Function*& function, const char* name) {
        function = reinterpret_cast<Function*>(symbol(name));
        return function != nullptr;
    }

private:
    void* symbol(const char* name);

    void* handle_ = nullptr;
    std::string error_;
};

// The system libraries opened at first use, by the names each system's loader knows them by: a
// soname of the Debian package on Linux, the DLL that the installation ships beside the programs
// on Windows.
namespace system_library {
#ifdef _WIN32
inline constexpr const char* sdl2 = "SDL2.dll";
inline constexpr const char* sdl2_mixer = "SDL2_mixer.dll";
inline constexpr const char* curl = "libcurl.dll";
inline constexpr const char* espeak_ng = "libespeak-ng-1.dll";
inline constexpr const char* libpq = "libpq.dll";
inline constexpr const char* libarchive = "libarchive.dll";
#else
inline constexpr const char* sdl2 = "libSDL2-2.0.so.0";
inline constexpr const char* sdl2_mixer = "libSDL2_mixer-2.0.so.0";
inline constexpr const char* curl = "libcurl.so.4";
inline constexpr const char* espeak_ng = "libespeak-ng.so.1";
inline constexpr const char* libpq = "libpq.so.5";
inline constexpr const char* libarchive = "libarchive.so.13";
#endif
} // namespace system_library

// A module of this installation (a library of ours opened on first use), looked for only where
// the running program is: beside it (a build, a portable copy), or in ../lib/velora-zivov/ (the
// package). Never a folder named at build time, which others may be able to write into. The test
// and benchmark folders of a build hold links to the modules for the same reason.
std::optional<std::filesystem::path> find_program_module(const std::filesystem::path& program_folder,
                                                         const char* file_name);

// "Module velora-pdf.so introuvable : réinstallez le paquet velora-zivov."
std::string missing_module_message(const char* file_name);

} // namespace velora
