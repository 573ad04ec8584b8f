// velora-cli: the dictation trainer's core from the terminal. This launcher links nothing but the
// C++ runtime: the commands, with the libraries of every subsystem, are in the module
// velora-cli-commands.so where the executable is (beside it, or in ../lib/velora-zivov/), loaded once
// a command needs them.
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <shellapi.h>
#else
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int EXIT_FAILURE_CODE = 1;
constexpr const char* MODULE_FILE = "velora-cli-commands.so";

using Run = int (*)(int, char**);

#ifdef _WIN32

std::string utf8_of(const wchar_t* wide) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(size > 0 ? static_cast<std::size_t>(size - 1) : 0U, '\0');
    if (size > 1) {
        ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), size, nullptr, nullptr);
    }
    return utf8;
}

// The module where the executable is: beside it (a portable copy), or in ..\lib\velora-zivov\;
// never elsewhere. Empty when it is in neither.
std::wstring module_path() {
    std::wstring exe(MAX_PATH, L'\0');
    DWORD n = 0;
    while ((n = ::GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()))) >= exe.size()) {
        exe.resize(exe.size() * 2);
    }
    exe.resize(n);
    const std::size_t slash = exe.find_last_of(L"\\/");
    const std::wstring dir = slash == std::wstring::npos ? std::wstring(L".") : exe.substr(0, slash);
    const std::wstring file(MODULE_FILE, MODULE_FILE + std::strlen(MODULE_FILE));
    for (const std::wstring& candidate : {dir + L"\\" + file, dir + L"\\..\\lib\\velora-zivov\\" + file}) {
        if (::GetFileAttributesW(candidate.c_str()) != INVALID_FILE_ATTRIBUTES) {
            return candidate;
        }
    }
    return {};
}

// The commands take their arguments in UTF-8, as on Linux; main()'s are in the ANSI code page,
// which loses accents outside it.
int run_with_utf8_arguments(Run run) {
    int argc = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (wide == nullptr) {
        std::fprintf(stderr, "Erreur : ligne de commande illisible.\n");
        return EXIT_FAILURE_CODE;
    }
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(utf8_of(wide[i]));
    }
    ::LocalFree(wide);
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    return run(argc, argv.data());
}

int run_module(int, char**) {
    ::SetConsoleOutputCP(CP_UTF8);
    const std::wstring path = module_path();
    if (path.empty()) {
        std::fprintf(stderr, "Module %s introuvable : réinstallez le paquet velora-zivov.\n", MODULE_FILE);
        return EXIT_FAILURE_CODE;
    }
    const std::string shown = utf8_of(path.c_str());
    HMODULE module = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) {
        std::fprintf(stderr, "Erreur : installation incomplète, module « %s » illisible (erreur %lu).\n", shown.c_str(),
                     static_cast<unsigned long>(::GetLastError()));
        return EXIT_FAILURE_CODE;
    }
    const auto run = reinterpret_cast<Run>(reinterpret_cast<void*>(::GetProcAddress(module, "velora_cli_run")));
    if (run == nullptr) {
        std::fprintf(stderr, "Erreur : installation incomplète, module « %s » sans point d'entrée.\n", shown.c_str());
        return EXIT_FAILURE_CODE;
    }
    return run_with_utf8_arguments(run);
}

#else

// The folder of the executable, wherever that was started from.
std::string program_folder() {
    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string dir = n > 0 ? std::string(exe, static_cast<std::size_t>(n)) : std::string();
    const std::size_t slash = dir.rfind('/');
    return slash == std::string::npos ? std::string(".") : dir.substr(0, slash);
}

// The module where the executable is: beside it (a build, a portable copy), or in
// ../lib/velora-zivov/ (the package); never elsewhere. Empty when it is in neither.
std::string module_path() {
    const std::string folder = program_folder();
    for (const std::string& candidate : {folder + "/" + MODULE_FILE, folder + "/../lib/velora-zivov/" + MODULE_FILE}) {
        if (::access(candidate.c_str(), R_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

int run_module(int argc, char** argv) {
    const std::string path = module_path();
    if (path.empty()) {
        std::fprintf(stderr, "Module %s introuvable : réinstallez le paquet velora-zivov.\n", MODULE_FILE);
        return EXIT_FAILURE_CODE;
    }
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::fprintf(stderr, "Erreur : installation incomplète, module « %s » illisible (%s).\n", path.c_str(),
                     ::dlerror());
        return EXIT_FAILURE_CODE;
    }
    const auto run = reinterpret_cast<Run>(::dlsym(module, "velora_cli_run"));
    if (run == nullptr) {
        std::fprintf(stderr, "Erreur : installation incomplète, module « %s » sans point d'entrée.\n", path.c_str());
        return EXIT_FAILURE_CODE;
    }
    return run(argc, argv);
}

#endif

} // namespace

int main(int argc, char** argv) {
    // The version alone is asked for by installers and scripts: it needs no library.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("velora-cli %s\n", VELORA_VERSION);
        return 0;
    }
    return run_module(argc, argv);
}
