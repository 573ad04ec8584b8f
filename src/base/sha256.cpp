#include "base/sha256.h"

#include "base/hex.h"
#include "base/paths.h"

#include <openssl/evp.h>

#include <array>
#include <fstream>
#include <stdexcept>

namespace velora {

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
    if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 indisponible");
    }
}

Sha256::~Sha256() = default;

void Sha256::Free::operator()(evp_md_ctx_st* ctx) const {
    EVP_MD_CTX_free(ctx);
}

void Sha256::update(std::string_view bytes) {
    if (EVP_DigestUpdate(ctx_.get(), bytes.data(), bytes.size()) != 1) {
        throw std::runtime_error("échec du calcul SHA-256");
    }
}

std::string Sha256::hex_upper() {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(ctx_.get(), digest.data(), &size) != 1) {
        throw std::runtime_error("échec du calcul SHA-256");
    }
    return to_hex(std::span<const unsigned char>(digest.data(), size), HexCase::upper);
}

std::string sha256_file_hex(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error("lecture impossible de " + path_to_utf8(file));
    }
    Sha256 digest;
    std::array<char, 65536> buffer{};
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const std::streamsize n = in.gcount();
        if (n > 0) {
            digest.update(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        }
    }
    if (in.bad() || !in.eof()) {
        throw std::runtime_error("lecture impossible de " + path_to_utf8(file));
    }
    return digest.hex_upper();
}

} // namespace velora
