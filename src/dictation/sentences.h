#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velora {

// The ordered sentences of a dictation text; never fails.
std::vector<std::string> split_into_sentences(std::string_view text);

// The text handed to speech synthesis for one sentence: punctuation spoken as French words.
std::string prepare_spoken_text(std::string_view sentence);

} // namespace velora
