#pragma once

#include <filesystem>
#include <string>

namespace velora {

// A shared library opened when a subsystem first needs it (the audio output, the network), not
// when the program starts: the window and velora-cli start with fewer libraries to load and
// relocate. The library stays loaded for the life of the process.
class DynamicLibrary {
public:
    // Opens `soname` (resolving every symbol now); loaded() tells whether that worked.
    explicit DynamicLibrary(const char* soname);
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

// A module of this installation (a library of ours opened on first use): beside the running
// program, as installed; else in the build's own program folder, for the tests and benchmarks
// that run from folders of their own.
std::filesystem::path program_module(const char* file_name);

} // namespace velora
