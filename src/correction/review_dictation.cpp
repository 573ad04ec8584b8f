/*
 * Chooses sentences for a review from a pupil's past mistakes and joins them into one text. Two
 * passes over the same errors share the growing lists of sentences and words: the first looks for
 * words not yet covered, the second tops up a selection that is too short.
 */
#include "correction/review_dictation.h"

#include "correction/comparison.h"
#include "dictation/sentences.h"

#include <algorithm>

namespace velora {

namespace {

// Compares whole tokens, so "est" is not found inside "reste". `word` must already be prepared as
// the sentence is here.
bool holds_word(const std::string& sentence, const std::string& word) {
    const std::string prepared = prepare_for_comparison(sentence);
    for (const TokenSpan& span : token_spans(prepared)) {
        if (prepared.compare(span.begin, span.end - span.begin, word) == 0) {
            return true;
        }
    }
    return false;
}

bool listed(const std::vector<std::string>& values, const std::string& value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

} // namespace

ReviewDictation build_review_dictation(const std::vector<ReviewableError>& errors) {
    ReviewDictation review;
    // First pass: one sentence per word missed; second: more sentences with those words.
    for (const bool first_pass : {true, false}) {
        for (const ReviewableError& error : errors) {
            // With three sentences after the first pass, the second adds at most two; with five or
            // more it stops at once.
            if (review.sentences.size() >= (first_pass ? MAX_REVIEW_SENTENCES : MIN_REVIEW_SENTENCES)) {
                break;
            }
            const std::string word = prepare_for_comparison(error.ref);
            if (first_pass && listed(review.words, word)) {
                continue;
            }
            for (const std::string& sentence : split_into_sentences(error.reference_text)) {
                if (!holds_word(sentence, word)) {
                    continue;
                }
                // A sentence already chosen still covers a new word in the first pass, but adds
                // nothing in the second, which moves on to the next sentence.
                if (!listed(review.sentences, sentence)) {
                    review.sentences.push_back(sentence);
                } else if (!first_pass) {
                    continue; // looking for more sentences
                }
                // Also a word in a sentence already chosen for another: it is reviewed too.
                if (!listed(review.words, word)) {
                    review.words.push_back(word);
                }
                break;
            }
        }
    }
    for (const std::string& sentence : review.sentences) {
        review.text += (review.text.empty() ? "" : "\n") + sentence;
    }
    return review;
}

} // namespace velora
