/*
 * Loads a whole text file into memory, checks it and evens out its line ends. The steps run in a
 * fixed order: kind of file, opening, size, reading, UTF-8 check, line ends. Each failure becomes
 * a TextFileError with a French message that names the file without its folder.
 */
#include "text/text_file.h"

#include "base/french_errors.h"
#include "base/hex.h"
#include "base/paths.h"
#include "text/utf8.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

namespace velora {

namespace {

std::string display_name(const std::filesystem::path& path) {
    return path_to_utf8(path.filename());
}

std::string open_failure_reason(const std::string& name, int error) {
    // 0 means the system gave no cause, so a general reason stands in.
    return error != 0 ? report_system_error(name, error) : std::string("erreur de lecture");
}

[[noreturn]] void throw_too_large(const std::string& name, std::uintmax_t max_bytes) {
    // Shifting by 20 turns bytes into whole Mio: 5242880 gives 5.
    throw TextFileError("« " + name + " » est trop volumineux (plus de " + std::to_string(max_bytes >> 20) + " Mio)");
}

} // namespace

std::string normalize_line_ends(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out.push_back('\n');
            // The LF of a CR LF pair is skipped, its CR having already given one; CR CR LF gives
            // two line ends.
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
    // Other failures, such as a refused permission, do not stop here: opening the file reports
    // them.
    const auto status = std::filesystem::status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) {
        throw TextFileError("fichier introuvable : « " + name + " »");
    }
    // Caught before opening, because on some systems a directory opens as a stream and fails only
    // when read.
    if (status.type() == std::filesystem::file_type::directory) {
        throw TextFileError("impossible de lire « " + name + " » : " + open_failure_reason(name, EISDIR));
    }
    // Cleared so that an older error is not reported as the cause of this one.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw TextFileError("impossible de lire « " + name + " » : " + open_failure_reason(name, errno));
    }
    std::string bytes;
    if (max_bytes == 0) {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
        // One byte past the limit is enough to know; a file that grew after the size test is cut there.
        const std::uintmax_t size = std::filesystem::file_size(path, ec);
        if (!ec && size > max_bytes) {
            throw_too_large(name, max_bytes);
        }
        // The buffer starts at the file's size (plus the byte that shows growth), not at the limit:
        // zeroing a megabyte to read a page of dictation cost more than the reading itself.
        const std::size_t limit = static_cast<std::size_t>(max_bytes) + 1;
        // A file of 100 bytes gets 101: the read comes back one short, meets the end and the loop
        // stops after one pass.
        bytes.resize(ec ? limit : static_cast<std::size_t>(size) + 1);
        std::size_t got = 0;
        while (in && got < limit) {
            // Full before the end was met: the file has grown, or its size was wrong. Doubling
            // stops at the limit.
            if (got == bytes.size()) {
                bytes.resize(std::min(limit, bytes.size() * 2));
            }
            in.read(bytes.data() + got, static_cast<std::streamsize>(bytes.size() - got));
            got += static_cast<std::size_t>(in.gcount());
        }
        bytes.resize(got);
        if (bytes.size() > max_bytes) {
            throw_too_large(name, max_bytes);
        }
        if (in.eof()) {
            in.clear(std::ios::eofbit);
        }
    }
    if (in.bad()) {
        throw TextFileError("impossible de lire « " + name + " » : " + open_failure_reason(name, 0));
    }
    // Checked before the line ends change, so the position reported is the one in the file itself.
    const std::size_t bad = find_invalid_utf8(bytes);
    if (bad != std::string_view::npos) {
        const auto byte = static_cast<unsigned char>(bytes[bad]);
        throw TextFileError("« " + name + " » n’est pas un texte UTF-8 valide : octet 0x" +
                            to_hex(std::span(&byte, 1), HexCase::upper) + " invalide à la position " +
                            std::to_string(bad) + " (comptée depuis 0)");
    }
    return normalize_line_ends(bytes);
}

} // namespace velora
