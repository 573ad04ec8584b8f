/*
 * Decodes, encodes, checks and trims UTF-8, and classes code points for the rest of the program.
 * Decoding goes through decode_at(), whose 0 marks an invalid sequence, and each caller answers it
 * in its own way: next_code_point() substitutes U+FFFD, find_invalid_utf8() returns the position,
 * and trim_white_space() stops and keeps the bytes. utf8_prefix() does not decode; it only counts
 * lead bytes.
 */
#include "text/utf8.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <cstring>

namespace velora {

namespace {

bool is_continuation(unsigned char byte) {
    return U8_IS_TRAIL(byte);
}

// The length of the strict UTF-8 sequence at pos and its code point in cp, or 0 when no valid
// sequence starts there (stray continuation, overlong form, surrogate, above U+10FFFF, cut
// short). ICU's macro reads bytes, never chars: a signed char would pass for a trail byte.
std::size_t decode_at(std::string_view s, std::size_t pos, char32_t& cp) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.data());
    std::size_t end = pos;
    UChar32 c = 0;
    // Moves end past what it read and sets c negative when the bytes are ill-formed.
    U8_NEXT(bytes, end, s.size(), c);
    if (c < 0) {
        return 0;
    }
    cp = static_cast<char32_t>(c);
    return end - pos;
}

} // namespace

// No-break spaces (U+00A0, U+202F) count, so trimming removes them too; the zero-width space
// U+200B does not.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Combining marks are not word characters: "é" counts as one code point, but the accent of a
// decomposed "é" does not. Apostrophes and hyphens are left out too.
bool is_word_character(char32_t c) {
    if (c < 0x80) {
        return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'_';
    }
    switch (u_charType(static_cast<UChar32>(c))) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
        return true;
    default:
        return false;
    }
}

bool is_lower_case(char32_t c) {
    return u_isULowercase(static_cast<UChar32>(c)) != 0;
}

bool is_upper_case(char32_t c) {
    return u_isUUppercase(static_cast<UChar32>(c)) != 0;
}

// pos must be inside the text on entry. An invalid byte moves it by one, so a loop always
// advances: FF 41 reads as U+FFFD, then "A".
char32_t next_code_point(std::string_view utf8, std::size_t& pos) {
    char32_t cp = 0;
    const std::size_t len = decode_at(utf8, pos, cp);
    if (len == 0) {
        ++pos;
        return U'\uFFFD';
    }
    pos += len;
    return cp;
}

std::u32string utf8_to_code_points(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        out.push_back(next_code_point(utf8, pos));
    }
    return out;
}

// The ICU macro does not check its input: cp must be a valid code point, not a surrogate.
void append_utf8(std::string& out, char32_t cp) {
    std::uint8_t bytes[U8_MAX_LENGTH];
    std::size_t length = 0;
    U8_APPEND_UNSAFE(bytes, length, cp);
    out.append(reinterpret_cast<const char*>(bytes), length);
}

std::string code_points_to_utf8(std::u32string_view code_points) {
    std::string out;
    out.reserve(code_points.size());
    for (const char32_t cp : code_points) {
        append_utf8(out, cp);
    }
    return out;
}

std::size_t find_invalid_utf8(std::string_view bytes) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // ASCII, most of a French text, is valid by itself: eight bytes at a time.
        while (pos + 8 <= bytes.size()) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes.data() + pos, 8);
            // A byte outside ASCII has its top bit set; the mask tests all eight at once, whatever
            // the byte order.
            if ((word & 0x8080808080808080ULL) != 0) {
                break;
            }
            pos += 8;
        }
        // Steps over the ASCII left before an accent or in the last few bytes. In "garçon" the
        // letters g, a and r pass here, then "ç" is decoded.
        if (pos < bytes.size() && static_cast<unsigned char>(bytes[pos]) < 0x80) {
            ++pos;
            continue;
        }
        if (pos == bytes.size()) {
            break;
        }
        char32_t cp = 0;
        const std::size_t len = decode_at(bytes, pos, cp);
        if (len == 0) {
            return pos;
        }
        pos += len;
    }
    return std::string_view::npos;
}

std::string trim_white_space(std::string_view utf8) {
    std::size_t begin = 0;
    while (begin < utf8.size()) {
        char32_t cp = 0;
        const std::size_t len = decode_at(utf8, begin, cp);
        // An invalid byte ends the trimming and stays in the result.
        if (len == 0 || !is_white_space(cp)) {
            break;
        }
        begin += len;
    }
    std::size_t end = utf8.size();
    // Stopping at begin makes a text of white space alone come out empty.
    while (end > begin) {
        // Step back to the start of the last code point (at most three continuation bytes).
        std::size_t start = end - 1;
        while (start > begin && end - start < U8_MAX_LENGTH &&
               is_continuation(static_cast<unsigned char>(utf8[start]))) {
            --start;
        }
        char32_t cp = 0;
        const std::size_t len = decode_at(utf8, start, cp);
        // The sequence must reach exactly to end, otherwise the last bytes are malformed and stay.
        // A final no-break space, C2 A0, steps back two bytes, decodes to length 2 and goes.
        if (len != end - start || !is_white_space(cp)) {
            break;
        }
        end = start;
    }
    return std::string(utf8.substr(begin, end - begin));
}

std::string utf8_prefix(std::string_view utf8, std::size_t count) {
    std::size_t i = 0;
    for (std::size_t seen = 0; i < utf8.size(); ++i) {
        // Only lead bytes raise seen, and the cut falls on the lead byte after count code points,
        // never inside one. For "été" and 2, it stops at byte 3 and returns "ét"; a shorter text
        // comes back whole.
        if (!is_continuation(static_cast<unsigned char>(utf8[i])) && seen++ == count) {
            break;
        }
    }
    return std::string(utf8.substr(0, i));
}

} // namespace velora
