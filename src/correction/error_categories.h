#pragma once

#include "correction/comparison.h"
#include "correction/french_dictionary.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velora {

// The kind of a mistake, as French teachers name them. When several fit one error, the first in
// this order wins.
enum class ErrorCategory {
    ponctuation,  // a punctuation mark left out, added or replaced by another
    trait_union,  // a hyphen left out or added between two words ("peut être" for "peut-être")
    segmentation, // words glued or split, a forgotten elision apostrophe included ("lécole")
    majuscule,    // the same word but for letter case
    accord,       // another form of the same word: gender, number, person or tense
    homophone,    // another French word that sounds the same (ces/ses, a/à)
    accent,       // the same letters but for accents, diaeresis or cedilla, and not itself a word
    omission,     // a word left out
    ajout,        // a word added
    usage,        // any other misspelling
};

inline constexpr ErrorCategory ALL_ERROR_CATEGORIES[] = {
    ErrorCategory::ponctuation, ErrorCategory::trait_union, ErrorCategory::segmentation, ErrorCategory::majuscule,
    ErrorCategory::accord,      ErrorCategory::homophone,   ErrorCategory::accent,       ErrorCategory::omission,
    ErrorCategory::ajout,       ErrorCategory::usage,
};

// The stable id ("trait-union"), used in the command-line tool's output and in stored results.
std::string_view category_id(ErrorCategory category);

// The name shown to a pupil, in the plural: "Accents", "Traits d’union", "Mots oubliés".
std::string_view category_label(ErrorCategory category);

// One counted error: the reference text and the pupil's it concerns (a token, or a whole glued,
// split or elided group, spaces included), either empty ("" and index -1) for a token left out or
// added. The indices are of the first token of each.
struct CategorisedError {
    ErrorCategory category = ErrorCategory::usage;
    std::string ref;
    std::string typed;
    int ref_index = -1; // into ref_words
    int stu_index = -1; // into stu_words
};

// What categories are decided with. Without a dictionary only the letter-based categories are
// given (ponctuation, trait-union, segmentation, majuscule, accent, omission, ajout) and the rest
// is usage; without a pronouncer there are no homophones.
struct LanguageData {
    std::shared_ptr<const FrenchDictionary> dictionary;
    // How each word sounds, one transcription per word ("" when unknown); compared with stress
    // and liaison marks left out.
    std::function<std::vector<std::string>(const std::vector<std::string>&)> pronounce;
};

// The language data of a correction: the shared dictionary of dic_path (opened on first use, its
// compiled readings kept in cache_dir) and espeak-ng's transcription with the voice of lang_code.
// Transcriptions are kept for the life of the process and in cache_dir (word_sounds), so a
// dictation's words are sounded once.
LanguageData french_language_data(const std::filesystem::path& dic_path, const std::string& lang_code,
                                  const std::filesystem::path& cache_dir = {});

// The errors of a comparison with what ties them together.
struct ErrorAnalysis {
    // Text order. A glued or split group and an elided unit read whole ("S’est" for "C’est") are
    // one error each, whose ref and typed are the whole groups as written; so there are at most
    // as many errors as the comparison's token mistakes.
    std::vector<CategorisedError> errors;
    // For each token, the error that counts it, or -1 for a token typed right.
    std::vector<int> ref_error;
    std::vector<int> stu_error;
    // For each token, the glued or split group it belongs to ("l ’ école" typed "lécole"), or -1.
    std::vector<int> ref_group;
    std::vector<int> stu_group;
    // For each token, whether it is part of a word: a word, or a hyphen or apostrophe written
    // between two letters ("peut-être", "aujourd’hui").
    std::vector<bool> ref_in_word;
    std::vector<bool> stu_in_word;
};

// Every error of the comparison with its category. reference and student are the two texts as
// compared (their tokens are result.ref_words and result.stu_words). Inside each replaced stretch,
// reference and pupil tokens are first paired by least character edit cost (each pair is one
// error, each token left over another). Never fails; any text is accepted. `compared`: the caller
// knows these are the very texts compare_texts cut result from (its spans are then not checked).
ErrorAnalysis analyse_errors(const ComparisonResult& result, std::string_view reference, std::string_view student,
                             const LanguageData& data, bool compared = false);

} // namespace velora
