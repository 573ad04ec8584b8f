/*
 * Reads dictation files as strict UTF-8 and converts between UTF-8 bytes and code points.
 * decode_at() is the one decoder: validation, trimming and conversion go through it and differ in
 * how they treat a bad sequence. A file passes a type check, a size-limited read, validation,
 * line-end conversion and then trimming. Failures found on the way are thrown as TextFileError
 * with a French message naming the file.
 */
#include "dictation/text.h"

#include "app/french_errors.h"
#include "app/paths.h"

#include <unicode/uchar.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

namespace velora {

namespace {

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0U) == 0x80U;
}

// Decodes the strict UTF-8 sequence at pos; returns its length, or 0 when it is not valid
// (stray continuation, overlong form, surrogate, above U+10FFFF, cut short).
std::size_t decode_at(std::string_view s, std::size_t pos, char32_t& cp) {
    // Plain char may be signed, so bytes become unsigned before the range tests; otherwise 0xC3
    // could compare as negative.
    const auto byte = [&](std::size_t k) {
        return static_cast<unsigned char>(s[pos + k]);
    };
    const unsigned char b0 = byte(0);
    if (b0 < 0x80U) {
        cp = b0;
        return 1;
    }
    std::size_t len = 0;
    // lo and hi bound the second byte alone. Four lead bytes narrow them, which rejects overlong
    // forms, surrogates and values above U+10FFFF without decoding first.
    unsigned char lo = 0x80U;
    unsigned char hi = 0xBFU;
    // 0xC0 and 0xC1 are left out because they could encode nothing but values below 0x80, which
    // must take one byte.
    if (b0 >= 0xC2U && b0 <= 0xDFU) {
        len = 2;
        cp = b0 & 0x1FU;
    } else if (b0 >= 0xE0U && b0 <= 0xEFU) {
        len = 3;
        cp = b0 & 0x0FU;
        if (b0 == 0xE0U) {
            lo = 0xA0U; // overlong below U+0800
        } else if (b0 == 0xEDU) {
            hi = 0x9FU; // surrogates U+D800..U+DFFF
        }
    } else if (b0 >= 0xF0U && b0 <= 0xF4U) {
        len = 4;
        cp = b0 & 0x07U;
        if (b0 == 0xF0U) {
            lo = 0x90U; // overlong below U+10000
        } else if (b0 == 0xF4U) {
            hi = 0x8FU; // above U+10FFFF
        }
    } else {
        return 0;
    }
    // Must come before the continuation bytes are read, or a sequence cut short would index past
    // the end of the view.
    if (pos + len > s.size()) {
        return 0;
    }
    const unsigned char b1 = byte(1);
    if (b1 < lo || b1 > hi) {
        return 0;
    }
    // Each continuation byte adds six bits. For C3 A9, cp starts as 3, and (3 << 6) | 0x29 gives
    // U+00E9, é.
    cp = (cp << 6U) | (b1 & 0x3FU);
    for (std::size_t k = 2; k < len; ++k) {
        if (!is_continuation(byte(k))) {
            return 0;
        }
        cp = (cp << 6U) | (byte(k) & 0x3FU);
    }
    return len;
}

std::string display_name(const std::filesystem::path& path) {
    return path_to_utf8(path.filename());
}

std::string open_failure_reason(const std::string& name, int error) {
    return error != 0 ? report_system_error(name, error) : std::string("erreur de lecture");
}

// The shift gives whole mebibytes, rounded down: a limit of 1572864 bytes is reported as 1 Mio.
[[noreturn]] void throw_too_large(const std::string& name, std::uintmax_t max_bytes) {
    throw TextFileError("« " + name + " » est trop volumineux (plus de " + std::to_string(max_bytes >> 20) + " Mio)");
}

} // namespace

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_word_character(char32_t c) {
    // ASCII is settled without ICU. The underscore has to be accepted here, since its category,
    // connector punctuation, is absent from the list below.
    if (c < 0x80) {
        return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'_';
    }
    // Combining marks are not listed, so in a decomposed é the letter e counts as a word character
    // and the accent after it does not.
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

// Needs pos < utf8.size(). An invalid sequence costs one byte and yields U+FFFD, so the caller's
// loop moves forward and picks up again at the next valid lead byte.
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
    // A code point takes at least one byte, so the byte count is an upper bound and the loop does
    // not reallocate.
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        out.push_back(next_code_point(utf8, pos));
    }
    return out;
}

void append_utf8(std::string& out, char32_t cp) {
    const auto put = [&](unsigned value) {
        out.push_back(static_cast<char>(value));
    };
    // The ranges pick the shortest form, which is what decode_at() accepts. U+20AC falls in the
    // three-byte case and becomes E2 82 AC.
    if (cp < 0x80) {
        put(cp);
    } else if (cp < 0x800) {
        put(0xC0U | (cp >> 6U));
        put(0x80U | (cp & 0x3FU));
    } else if (cp < 0x10000) {
        put(0xE0U | (cp >> 12U));
        put(0x80U | ((cp >> 6U) & 0x3FU));
        put(0x80U | (cp & 0x3FU));
    } else {
        put(0xF0U | (cp >> 18U));
        put(0x80U | ((cp >> 12U) & 0x3FU));
        put(0x80U | ((cp >> 6U) & 0x3FU));
        put(0x80U | (cp & 0x3FU));
    }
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
        char32_t cp = 0;
        const std::size_t len = decode_at(bytes, pos, cp);
        if (len == 0) {
            // This is where the bad sequence starts, not the byte that broke it: for 'a' followed
            // by a lone C3 the result is 1.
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
        // An invalid byte ends the trim and stays in the result, so trimming does not hide bad
        // input.
        if (len == 0 || !is_white_space(cp)) {
            break;
        }
        begin += len;
    }
    std::size_t end = utf8.size();
    while (end > begin) {
        // Step back to the start of the last code point (at most three continuation bytes).
        std::size_t start = end - 1;
        while (start > begin && end - start < 4 && is_continuation(static_cast<unsigned char>(utf8[start]))) {
            --start;
        }
        char32_t cp = 0;
        const std::size_t len = decode_at(utf8, start, cp);
        // The decoded sequence must end exactly at end. After a letter, the bytes C2 A0 A0 decode
        // to a length of 2 against a span of 3, so nothing is cut.
        if (len != end - start || !is_white_space(cp)) {
            break;
        }
        end = start;
    }
    return std::string(utf8.substr(begin, end - begin));
}

std::string normalize_line_ends(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out.push_back('\n');
            // Skipping the LF makes a CR LF pair one line end, while CR CR LF still gives two.
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::string read_utf8_text_file(const std::filesystem::path& path, std::uintmax_t max_bytes) {
    const std::string name = display_name(path);
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // Other status errors, such as a refused permission, go on to the open below, which supplies
    // the reason through errno.
    if (status.type() == std::filesystem::file_type::not_found) {
        throw TextFileError("fichier introuvable : « " + name + " »");
    }
    if (status.type() == std::filesystem::file_type::directory) {
        throw TextFileError("impossible de lire « " + name + " » : " + open_failure_reason(name, EISDIR));
    }
    // Cleared so that an older error is not reported as the cause; if the open leaves it at 0, the
    // message falls back to a general one.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw TextFileError("impossible de lire « " + name + " » : " + open_failure_reason(name, errno));
    }
    std::string bytes;
    // A limit of 0 means the file is read whole, whatever its size.
    if (max_bytes == 0) {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
        // One byte past the limit is enough to know; a file that grew after the size test is cut there.
        const std::uintmax_t size = std::filesystem::file_size(path, ec);
        if (!ec && size > max_bytes) {
            throw_too_large(name, max_bytes);
        }
        bytes.resize(static_cast<std::size_t>(max_bytes) + 1);
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > max_bytes) {
            throw_too_large(name, max_bytes);
        }
        // A file shorter than the buffer sets failbit along with eofbit. That is the normal case
        // here, so just eofbit is kept.
        if (in.eof()) {
            in.clear(std::ios::eofbit);
        }
    }
    if (in.bad()) {
        throw TextFileError("impossible de lire « " + name + " » : " + open_failure_reason(name, 0));
    }
    // Runs before the line ends are converted, so the reported position is an offset in the file
    // itself.
    const std::size_t bad = find_invalid_utf8(bytes);
    if (bad != std::string_view::npos) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(static_cast<unsigned char>(bytes[bad])));
        throw TextFileError("« " + name + " » n’est pas un texte UTF-8 valide : octet " + hex +
                            " invalide à la position " + std::to_string(bad) + " (comptée depuis 0)");
    }
    return normalize_line_ends(bytes);
}

std::string read_dictation_file(const std::filesystem::path& path) {
    std::error_code ec;
    // Missing files and directories are let through because read_utf8_text_file() has its own
    // messages for them.
    const std::filesystem::file_type type = std::filesystem::status(path, ec).type();
    // A pipe would block the reading for ever and a device never ends: dictations are files.
    if (type != std::filesystem::file_type::regular && type != std::filesystem::file_type::not_found &&
        type != std::filesystem::file_type::directory) {
        throw TextFileError("« " + display_name(path) + " » n’est pas un fichier ordinaire");
    }
    return trim_white_space(read_utf8_text_file(path, MAX_DICTATION_BYTES));
}

} // namespace velora
