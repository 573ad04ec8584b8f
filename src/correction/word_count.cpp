/*
 * Counts the words and punctuation marks of a text from its token spans, and phrases an error
 * count over them in French. All counting ends in count_spans, which first classes tokens, then
 * finds joiners, then counts, since each pass reads the one before. Dictation texts are first
 * prepared and reduced to their reading. For stored totals, StoredWordCounts::of swaps a total
 * equal to the text's token count for its word count, keeping both numbers per text in counted_ so
 * that a repeated text is parsed once.
 */
#include "correction/word_count.h"

#include "correction/word_forms.h"
#include "text/utf8.h"
#include "text/variant_markup.h"

namespace velora {

namespace {

// The one code point of a one-code-point token, else 0.
char32_t single_code_point(std::string_view token) {
    std::size_t pos = 0;
    const char32_t c = next_code_point(token, pos);
    return pos == token.size() ? c : 0;
}

bool starts_with_word_character(std::string_view token) {
    std::size_t pos = 0;
    return !token.empty() && is_word_character(next_code_point(token, pos));
}

// Counts the tokens `spans` cut out of `text`.
WordCount count_spans(std::string_view text, const std::vector<TokenSpan>& spans) {
    const std::size_t n = spans.size();
    const auto token = [&](std::size_t k) {
        return text.substr(spans[k].begin, spans[k].end - spans[k].begin);
    };
    // Reads the span after k, so k + 1 must be below n.
    const auto touching = [&spans](std::size_t k) {
        return spans[k].end == spans[k + 1].begin;
    };
    std::vector<bool> word(n);
    for (std::size_t k = 0; k < n; ++k) {
        word[k] = starts_with_word_character(token(k));
    }
    // A hyphen or an apostrophe written between two word tokens, with no space, is part of the word.
    std::vector<bool> joiner(n, false);
    // The first and last tokens have a neighbour on one side only, so they stay non-joiners.
    // Writing the bound as k + 1 < n also keeps an empty text from wrapping the unsigned n.
    for (std::size_t k = 1; k + 1 < n; ++k) {
        const char32_t c = word[k] ? 0 : single_code_point(token(k));
        joiner[k] = c != 0 && (is_hyphen(c) || is_apostrophe(c)) && word[k - 1] && word[k + 1] && touching(k - 1) &&
                    touching(k);
    }
    WordCount count;
    for (std::size_t k = 0; k < n; ++k) {
        // With the tokens "l", "’", "école", ",", "a" from "l’école, a", "école" continues the
        // word begun at "l", the comma is a mark and "a" starts a new word: 2 words, 1 mark.
        if (!word[k]) {
            count.marks += joiner[k] ? 0 : 1;
        } else if (k == 0 || !touching(k - 1) || !(word[k - 1] || joiner[k - 1])) {
            ++count.words; // not the rest of the word before it
        }
    }
    return count;
}

std::string counted(int n, std::string_view singular, std::string_view plural) {
    // French: 0 and 1 take the singular.
    return std::to_string(n) + " " + std::string(n >= 2 ? plural : singular);
}

} // namespace

WordCount count_words(std::string_view compared_text, const std::vector<TokenSpan>& spans) {
    return count_spans(compared_text, spans);
}

WordCount count_words(std::string_view compared_text) {
    return count_spans(compared_text, token_spans(compared_text));
}

WordCount count_dictation_words(std::string_view dictation_text) {
    return count_words(parse_variants(prepare_for_comparison(dictation_text)).reading);
}

std::string errors_over_words(int errors, const WordCount& count) {
    std::string line = counted(errors, "erreur", "erreurs") + " sur " + counted(count.words, "mot", "mots");
    if (count.marks > 0) {
        line += " et " + counted(count.marks, "signe de ponctuation", "signes de ponctuation");
    }
    return line;
}

std::optional<std::int64_t> stored_word_count(const std::optional<std::int64_t>& total_words,
                                              const std::optional<std::string>& reference_text) {
    // The temporary's cache lasts for this one call; a caller with many rows keeps one
    // StoredWordCounts instead.
    return StoredWordCounts().of(total_words, reference_text);
}

std::optional<std::int64_t> StoredWordCounts::of(const std::optional<std::int64_t>& total_words,
                                                 const std::optional<std::string>& reference_text) {
    if (!total_words || !reference_text) {
        return total_words;
    }
    // For "l’école, a", cut into 5 tokens, a stored total of 5 becomes 2 words, while a stored 3
    // is returned unchanged.
    auto it = counted_.find(*reference_text);
    if (it == counted_.end()) {
        const std::string compared = parse_variants(prepare_for_comparison(*reference_text)).reading;
        const std::vector<TokenSpan> spans = token_spans(compared);
        it = counted_
                 .emplace(*reference_text,
                          Counted{static_cast<std::int64_t>(spans.size()), count_spans(compared, spans).words})
                 .first;
    }
    // Not this text's token count: a total of another kind (the gaps to write), kept as stored.
    return it->second.tokens == *total_words ? std::optional<std::int64_t>(it->second.words) : total_words;
}

} // namespace velora
