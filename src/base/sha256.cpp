/*
 * Computes SHA-256 with libsodium on Windows and OpenSSL elsewhere, behind one class whose hidden
 * State holds the library's running context. The constructor starts the digest, update feeds it
 * bytes in order and hex_upper closes it, so one object serves for one digest. The file helper
 * runs that sequence over a file read in blocks.
 */
#include "base/sha256.h"

#include "base/hex.h"
#include "base/paths.h"

#ifdef _WIN32
#include <sodium.h>
#else
#include <openssl/evp.h>
#endif

#include <array>
#include <fstream>
#include <stdexcept>

namespace velora {

#ifdef _WIN32

struct Sha256::State {
    crypto_hash_sha256_state ctx{};
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    // sodium_init returns 1 when the library is already initialised, so only a negative value is a
    // failure.
    if (sodium_init() < 0 || crypto_hash_sha256_init(&state_->ctx) != 0) {
        throw std::runtime_error("SHA-256 indisponible");
    }
}

void Sha256::update(std::string_view bytes) {
    if (crypto_hash_sha256_update(&state_->ctx, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) !=
        0) {
        throw std::runtime_error("échec du calcul SHA-256");
    }
}

std::string Sha256::hex_upper() {
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    if (crypto_hash_sha256_final(&state_->ctx, digest.data()) != 0) {
        throw std::runtime_error("échec du calcul SHA-256");
    }
    return to_hex(digest, HexCase::upper);
}

#else

struct Sha256::State {
    struct Free {
        void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
    };
    // Owned from the start, so the context is freed even when the constructor below throws.
    std::unique_ptr<EVP_MD_CTX, Free> ctx{EVP_MD_CTX_new()};
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    if (!state_->ctx || EVP_DigestInit_ex(state_->ctx.get(), EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 indisponible");
    }
}

void Sha256::update(std::string_view bytes) {
    if (EVP_DigestUpdate(state_->ctx.get(), bytes.data(), bytes.size()) != 1) {
        throw std::runtime_error("échec du calcul SHA-256");
    }
}

std::string Sha256::hex_upper() {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(state_->ctx.get(), digest.data(), &size) != 1) {
        throw std::runtime_error("échec du calcul SHA-256");
    }
    // The buffer has room for OpenSSL's longest digest; only the first `size` bytes, 32 for
    // SHA-256, become the 64 digits.
    return to_hex(std::span<const unsigned char>(digest.data(), size), HexCase::upper);
}

#endif

// Defaulted here because unique_ptr can only delete State where its definition is known.
Sha256::~Sha256() = default;

std::string sha256_file_hex(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error("lecture impossible de " + path_to_utf8(file));
    }
    Sha256 digest;
    std::array<char, 65536> buffer{};
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last block usually comes up short and makes the stream fail, yet its bytes count:
        // 70000 bytes arrive as 65536, then 4464.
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
