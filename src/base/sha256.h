#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace velora {

// A SHA-256 digest fed piece by piece. On Linux OpenSSL's (its SHA-NI code digests files several
// times as fast as libsodium's portable one); on Windows libsodium's, already linked for the
// password, so that OpenSSL need not be built and shipped there. Throws std::runtime_error when
// the library fails.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::string_view bytes);
    // The digest as 64 upper-case hexadecimal digits; ends the digest.
    std::string hex_upper();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// SHA-256 of a whole file, as 64 upper-case hexadecimal digits. Throws std::runtime_error when the
// file cannot be read.
std::string sha256_file_hex(const std::filesystem::path& file);

} // namespace velora
