/*
 * Gives tests a scratch folder of their own and reads and writes whole files as raw bytes. The
 * folder lives as long as its TempDir, whose destructor ignores file system errors rather than
 * throw. The configuration builders return TOML text, and write_test_config puts such text on disk
 * through write_file.
 */
#include "support/temp_dir.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace velora::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = fs::temp_directory_path() / ("velora-test-" + std::to_string(rd()));
        // False means that the name is already there: such a folder is never adopted, and another
        // number is tried. Other errors throw.
        if (fs::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    // Tests may leave read-only folders behind; give the rights back before removing.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // Must come before the increment, which opens this folder to descend into it.
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

void write_file(const fs::path& path, const std::string& bytes) {
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path());
    }
    // Binary mode keeps line ends as given on every platform.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// A file that cannot be opened reads as an empty string, without an exception.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The extra text goes last, so it can add top-level keys or open a table; keys after a table
// header belong to that table.
std::string test_config_toml(const std::string& extra) {
    return "default_password = \"Dictees\"\n"
           "data_server_url = \"https://contenu.velora.example/updates/\"\n"
           "conf_url = \"https://velora.example/pc.html\"\n"
           "developer = \"Équipe de test\"\n"
           "support_email = \"support@velora.example\"\n" +
           extra;
}

// Both arguments are pasted between quotes without escaping, so they must already be valid inside
// a TOML basic string.
std::string content_server_config_toml(const std::string& data_server_url, const std::string& ca_bundle) {
    return "default_password = \"Dictees\"\n"
           "data_server_url = \"" +
           data_server_url +
           "\"\n"
           "conf_url = \"https://velora.example/pc.html\"\n"
           "developer = \"Équipe de test\"\n"
           "support_email = \"support@velora.example\"\n"
           "[network]\n"
           "ca_bundle = \"" +
           ca_bundle +
           "\"\n"
           "manifest_timeout_s = 5\n"
           "download_timeout_s = 5\n";
}

fs::path write_test_config(const fs::path& dir, const std::string& extra) {
    const fs::path file = dir / "velora.toml";
    write_file(file, test_config_toml(extra));
    return file;
}

} // namespace velora::test
