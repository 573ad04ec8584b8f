#include "text/text_file.h"

#include "app/paths.h"
#include "text/hex.h"
#include "text/utf8.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

namespace velora {

namespace {

std::string display_name(const std::filesystem::path& path) {
    return path_to_utf8(path.filename());
}

std::string open_failure_reason(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return "accès refusé";
    case ENOENT:
        return "fichier introuvable";
    case EISDIR:
        return "c’est un dossier, pas un fichier";
    default:
        return "erreur de lecture";
    }
}

} // namespace

std::string normalize_line_ends(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out.push_back('\n');
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::string read_utf8_text_file(const std::filesystem::path& path) {
    const std::string name = display_name(path);
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) {
        throw TextFileError("fichier introuvable : « " + name + " »");
    }
    if (status.type() == std::filesystem::file_type::directory) {
        throw TextFileError("impossible de lire « " + name + " » : " + open_failure_reason(EISDIR));
    }
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw TextFileError("impossible de lire « " + name + " » : " + open_failure_reason(errno));
    }
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        throw TextFileError("impossible de lire « " + name + " » : " + open_failure_reason(0));
    }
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
