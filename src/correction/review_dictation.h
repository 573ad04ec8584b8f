#pragma once

#include "store/review_errors.h"

#include <string>
#include <vector>

namespace velora {

// The sentences a pupil's review ("Ma révision") is made of.
inline constexpr std::size_t MIN_REVIEW_SENTENCES = 5;
inline constexpr std::size_t MAX_REVIEW_SENTENCES = 10;

// A short dictation made of sentences of past dictations where the pupil missed words.
struct ReviewDictation {
    std::vector<std::string> sentences;
    std::vector<std::string> words; // the words reviewed, newest mistakes first, each once
    std::string text;               // the sentences, one a line: what the correction compares with

    bool empty() const { return sentences.empty(); }
};

// Builds the review from `errors` (newest first, as reviewable_errors gives them): for each word
// missed, the first sentence of its dictation that holds it (a word in a sentence already chosen
// is reviewed there), each sentence once, up to
// MAX_REVIEW_SENTENCES. When fewer than MIN_REVIEW_SENTENCES hold missed words, other sentences
// that hold one again are added (a word missed in several dictations) until there are enough or
// none is left. Empty when there is nothing to review.
ReviewDictation build_review_dictation(const std::vector<ReviewableError>& errors);

} // namespace velora
