#pragma once

#include "text/hex.h"

#include <sodium/crypto_hash_sha256.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace velora {

// A SHA-256 digest fed piece by piece (libsodium: no library start-up, so a digest taken while
// the window starts costs microseconds, not OpenSSL's millisecond of initialisation).
class Sha256 {
public:
    Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::string_view bytes);
    // The digest as 64 upper-case hexadecimal digits; ends the digest.
    std::string hex_upper();
    // The same in lower case.
    std::string hex_lower();

private:
    std::string finish(HexCase letter_case);

    crypto_hash_sha256_state state_;
};

// SHA-256 of a whole file, as 64 upper-case hexadecimal digits. Throws std::runtime_error when the
// file cannot be read.
std::string sha256_file_hex(const std::filesystem::path& file);

} // namespace velora
