// velora-cli: the dictation trainer's core from the terminal. This launcher links nothing but the
// C++ runtime: the commands, with the libraries of every subsystem, are in the module
// velora-cli-commands.so where the executable is (beside it, or in ../lib/velora-zivov/), loaded once
// a command needs them.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int EXIT_FAILURE_CODE = 1;

constexpr const char* MODULE_NAME = "velora-cli-commands.so";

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
    for (const std::string& candidate : {folder + "/" + MODULE_NAME, folder + "/../lib/velora-zivov/" + MODULE_NAME}) {
        if (::access(candidate.c_str(), R_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

} // namespace

int main(int argc, char** argv) {
    // The version alone is asked for by installers and scripts: it needs no library.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("velora-cli %s\n", VELORA_VERSION);
        return 0;
    }
    const std::string path = module_path();
    if (path.empty()) {
        std::fprintf(stderr, "Module %s introuvable : réinstallez le paquet velora-zivov.\n", MODULE_NAME);
        return EXIT_FAILURE_CODE;
    }
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::fprintf(stderr, "Erreur : installation incomplète, module « %s » illisible (%s).\n", path.c_str(),
                     ::dlerror());
        return EXIT_FAILURE_CODE;
    }
    using Run = int (*)(int, char**);
    const auto run = reinterpret_cast<Run>(::dlsym(module, "velora_cli_run"));
    if (run == nullptr) {
        std::fprintf(stderr, "Erreur : installation incomplète, module « %s » sans point d'entrée.\n", path.c_str());
        return EXIT_FAILURE_CODE;
    }
    return run(argc, argv);
}
