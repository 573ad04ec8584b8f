#pragma once

#include <filesystem>
#include <string>

namespace velora::test {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& rel) const { return path_ / rel; }

private:
    std::filesystem::path path_;
};

// Writes bytes to a file, creating its parent folders.
void write_file(const std::filesystem::path& path, const std::string& bytes);
std::string read_file(const std::filesystem::path& path);

// The configuration the tests use: the shipped keys with .example hosts.
std::string test_config_toml(const std::string& extra = "");

// The configuration of an installation whose content server is `data_server_url` (ending in
// "/updates/"), trusted through the authority `ca_bundle` (absolute, or relative to the file's
// folder), with five-second network time-outs.
std::string content_server_config_toml(const std::string& data_server_url, const std::string& ca_bundle);

// Writes test_config_toml() to dir/velora.toml and returns its path.
std::filesystem::path write_test_config(const std::filesystem::path& dir, const std::string& extra = "");

} // namespace velora::test
