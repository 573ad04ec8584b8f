// Placeholder bodies until the text rules land.
#include "dictation/text.h"

namespace velora {

bool is_white_space(char32_t) {
    throw std::logic_error("is_white_space: not built yet");
}
std::string trim_white_space(std::string_view) {
    throw std::logic_error("trim_white_space: not built yet");
}
std::string read_utf8_text_file(const std::filesystem::path&) {
    throw std::logic_error("read_utf8_text_file: not built yet");
}
std::string read_dictation_file(const std::filesystem::path&) {
    throw std::logic_error("read_dictation_file: not built yet");
}

} // namespace velora
