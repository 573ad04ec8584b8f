// Placeholder bodies until the text rules land.
#include "dictation/sentences.h"

#include <stdexcept>

namespace velora {

std::vector<std::string> split_into_sentences(std::string_view) {
    throw std::logic_error("split_into_sentences: not built yet");
}
std::string prepare_spoken_text(std::string_view) {
    throw std::logic_error("prepare_spoken_text: not built yet");
}

} // namespace velora
