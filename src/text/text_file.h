#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velora {

// A text file that cannot be read or is not valid UTF-8; what() describes the failure in French.
class TextFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a file as strict UTF-8, with CR LF and lone CR read as LF; a byte-order mark is kept.
// A file larger than `max_bytes` (when not 0) is refused without being read. Throws TextFileError.
std::string read_utf8_text_file(const std::filesystem::path& path, std::uintmax_t max_bytes = 0);

// CR LF and lone CR become LF.
std::string normalize_line_ends(std::string_view text);

} // namespace velora
