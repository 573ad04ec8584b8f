#include "store/result_uid.h"

#include "base/hex.h"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace velora {

std::string new_result_uid() {
    // Random, not time-based: two PCs of a room started from one disk image share a MAC address.
    // libsodium draws from the system's generator (getrandom on Linux, RtlGenRandom on Windows).
    static const bool ready = sodium_init() >= 0;
    if (!ready) {
        throw std::runtime_error("libsodium indisponible");
    }
    std::array<unsigned char, 16> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    std::string text = to_hex(bytes, HexCase::lower);
    for (const std::size_t dash : {8U, 13U, 18U, 23U}) {
        text.insert(dash, 1, '-');
    }
    return text;
}

std::string lower_case_uid(std::string_view uid) {
    std::string lower(uid);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

} // namespace velora
