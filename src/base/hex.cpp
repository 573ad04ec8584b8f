/*
 * Writes each byte as two hex digits, high half first, by indexing a digit string: 0x1F gives "1f"
 * in lower case.
 */
#include "base/hex.h"

namespace velora {

std::string to_hex(std::span<const unsigned char> bytes, HexCase letter_case) {
    const char* digits = letter_case == HexCase::upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const unsigned char byte : bytes) {
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 0x0F]);
    }
    return out;
}

} // namespace velora
