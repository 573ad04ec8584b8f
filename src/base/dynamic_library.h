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

// A module of this installation (a library of ours opened on first use), looked for only where
// the running program is: beside it (a build, a portable copy), or in ../lib/velora-zivov/ (the
// package). Never a folder named at build time, which others may be able to write into. The test
// and benchmark folders of a build hold links to the modules for the same reason.
std::optional<std::filesystem::path> find_program_module(const std::filesystem::path& program_folder,
                                                         const char* file_name);

// "Module velora-pdf.so introuvable : réinstallez le paquet velora-zivov."
std::string missing_module_message(const char* file_name);

} // namespace velora
