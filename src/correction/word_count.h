#pragma once

#include "correction/comparison.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velora {

// What a text holds as a reader counts it: written words, and the punctuation marks apart. A word
// is what a word processor counts as one: letters and digits, with the hyphens and apostrophes
// written between two of them ("aujourd’hui", "peut-être" and "l’école" are one word each). Every
// other sign is a punctuation mark. The comparison cuts finer (it counts tokens, a word's
// apostrophe among them): its total stays the score's denominator, this is what the pupil and the
// teacher read ("12 erreurs sur 30 mots et 7 signes de ponctuation").
struct WordCount {
    int words = 0;
    int marks = 0;
    bool operator==(const WordCount&) const = default;
};

// The count of a text as compared (prepare_for_comparison's form), cut at `spans`, the tokens
// compare_texts made of it.
WordCount count_words(std::string_view compared_text, const std::vector<TokenSpan>& spans);

// The same for a compared text cut here.
WordCount count_words(std::string_view compared_text);

// The count of a dictation as loaded (the form a result stores in reference_text): prepared for
// comparison, each group of accepted spellings read as its first.
WordCount count_dictation_words(std::string_view dictation_text);

// "12 erreurs sur 30 mots et 7 signes de ponctuation"; without marks, "1 erreur sur 6 mots".
std::string errors_over_words(int errors, const WordCount& count);

// The words of a stored result, from its stored total and the dictation it was corrected against.
// The stored total is the comparison's token count (the score's denominator, for every result old
// and new): when it is the token count of `reference_text`, that text's words are given; a total
// that is not (a dictation with gaps stores the gaps to write, which are words) and a result
// stored without its text (older versions) are given as stored; unknown stays unknown.
std::optional<std::int64_t> stored_word_count(const std::optional<std::int64_t>& total_words,
                                              const std::optional<std::string>& reference_text);

// stored_word_count over many results: each distinct dictation text is counted once.
class StoredWordCounts {
public:
    std::optional<std::int64_t> of(const std::optional<std::int64_t>& total_words,
                                   const std::optional<std::string>& reference_text);

private:
    struct Counted {
        std::int64_t tokens = 0;
        std::int64_t words = 0;
    };
    std::unordered_map<std::string, Counted> counted_;
};

} // namespace velora
