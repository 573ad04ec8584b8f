#include "base/paths.h"

#include "base/constants.h"

#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace velora {

namespace fs = std::filesystem;

fs::path path_from_utf8(std::string_view utf8) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string path_to_utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

AppPaths AppPaths::from_root(const fs::path& root) {
    AppPaths p;
    p.root = root;
    p.cours_dir = root / path_from_utf8(COURS_DIR);
    p.dictees_dir = root / path_from_utf8(DICTEES_DIR);
    p.cache_dir = root / path_from_utf8(CACHE_DIR);
    p.coffee_dir = root / path_from_utf8(COFFEE_DIR);
    p.coffee_qr_code = p.coffee_dir / path_from_utf8(COFFEE_QR_CODE);
    p.db_path = root / path_from_utf8(DB_PATH);
    p.lock_file = root / path_from_utf8(LOCK_FILE);
    return p;
}

fs::path get_app_root() {
#if defined(_WIN32)
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n < buffer.size()) {
            buffer.resize(n);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    return fs::path(buffer).parent_path();
#else
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        return exe.parent_path();
    }
    return fs::current_path();
#endif
}

fs::path resource_path(const fs::path& installation, const fs::path& relative_path) {
    const fs::path resources = installation / "resources";
    std::error_code ec;
    if (fs::is_directory(resources, ec)) {
        return resources / relative_path;
    }
    return installation / relative_path;
}

void create_data_folders(const AppPaths& paths) {
    fs::create_directories(paths.cours_dir);
    fs::create_directories(paths.dictees_dir);
    fs::create_directories(paths.cache_dir);
}

} // namespace velora
