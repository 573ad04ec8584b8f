#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace velora {

// A SHA-256 digest fed piece by piece (OpenSSL). Throws std::runtime_error when OpenSSL fails.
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
    struct Free {
        void operator()(evp_md_ctx_st* ctx) const;
    };
    std::unique_ptr<evp_md_ctx_st, Free> ctx_;
};

// SHA-256 of a whole file, as 64 upper-case hexadecimal digits. Throws std::runtime_error when the
// file cannot be read.
std::string sha256_file_hex(const std::filesystem::path& file);

} // namespace velora
