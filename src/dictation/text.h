#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velora {

// The 29 white-space code points that every trim of the program removes.
bool is_white_space(char32_t code_point);

// The UTF-8 text less white space at both ends.
std::string trim_white_space(std::string_view utf8);

// A text file that cannot be read or is not valid UTF-8; what() describes the failure in French.
class TextFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a file as strict UTF-8, with CR LF and lone CR read as LF; a byte-order mark is kept.
// Throws TextFileError.
std::string read_utf8_text_file(const std::filesystem::path& path);

// A dictation file as the student tab reads it: read_utf8_text_file, then trimmed.
std::string read_dictation_file(const std::filesystem::path& path);

} // namespace velora
