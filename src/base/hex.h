#pragma once

#include <span>
#include <string>

namespace velora {

enum class HexCase { lower, upper };

// Two hexadecimal digits per byte, in order ("0A1B..."), in the letter case asked for.
std::string to_hex(std::span<const unsigned char> bytes, HexCase letter_case);

} // namespace velora
