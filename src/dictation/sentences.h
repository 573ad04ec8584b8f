#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velora {

// The ordered sentences of a dictation text; never fails. Every sentence is non-empty and
// trimmed, and every character of the text is in exactly one sentence or in the white space
// between two.
std::vector<std::string> split_into_sentences(std::string_view text);

// The sentences the reading cuts from a dictation file's text: each group of accepted spellings
// ("{clé|clef}") read as its first one, then split_into_sentences.
std::vector<std::string> dictation_sentences(std::string_view marked_text);

// The text handed to speech synthesis for one sentence: punctuation spoken as French words,
// abbreviations as the words they stand for.
std::string prepare_spoken_text(std::string_view sentence);

} // namespace velora
