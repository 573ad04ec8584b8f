/*
 * Computes SHA-256 digests with libsodium, for bytes in memory or for a file read in 64 KiB
 * blocks, so memory use does not grow with the file.
 */
#include "app/sha256.h"

#include "app/paths.h"
#include "text/hex.h"

#include <array>
#include <fstream>
#include <stdexcept>

namespace velora {

Sha256::Sha256() {
    crypto_hash_sha256_init(&state_);
}

void Sha256::update(std::string_view bytes) {
    crypto_hash_sha256_update(&state_, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string Sha256::hex_upper() {
    return finish(HexCase::upper);
}

std::string Sha256::hex_lower() {
    return finish(HexCase::lower);
}

// The final call uses up state_, so one object gives one digest, in one letter case.
std::string Sha256::finish(HexCase letter_case) {
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256_final(&state_, digest.data());
    return to_hex(digest, letter_case);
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
        // A short last read sets the stream's fail bit, yet its bytes still count: 70000 bytes
        // arrive as 65536, then 4464.
        if (n > 0) {
            digest.update(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        }
    }
    // A read error ends the loop too; only end of file shows that all of it was hashed.
    if (in.bad() || !in.eof()) {
        throw std::runtime_error("lecture impossible de " + path_to_utf8(file));
    }
    return digest.hex_upper();
}

} // namespace velora
