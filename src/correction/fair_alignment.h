#pragma once

#include "correction/comparison.h"

#include <vector>

namespace velora {

// The alignment behind every correction. The Ratcliff/Obershelp alignment (align_tokens) pairs
// the longest common blocks first, which can pair a refrain with the wrong repetition of itself
// and count dozens of errors for a handful of mistakes. Its count is kept, operations and all,
// whenever it is already the token edit distance (insertions, deletions and substitutions of one
// token each cost 1); otherwise an alignment whose count is that distance replaces it. Texts of
// more than 20,000 tokens, far beyond any dictation, skip the block alignment: their count is the
// edit distance all the same, only the choice among equally short alignments may differ.
std::vector<DiffOp> fair_alignment(const std::vector<int>& a, const std::vector<int>& b);

// An alignment whose count is the token edit distance of a and b, found by edit-distance search
// alone. Equal ids are equal tokens; ids are small non-negative integers.
//
// Tie rule, among the alignments with the fewest errors: equal tokens at the very start and the
// very end of both texts are paired; in between, walking back from the end of both texts, an
// equal pair is taken whenever one keeps the count minimal, else a left-out reference token,
// else an added pupil token, and a substituted pair last. Texts too long to search whole are first
// halved at the middle reference token, where the pupil's text is cut at the latest place that
// keeps the count minimal; the same rule then holds inside each half.
std::vector<DiffOp> fewest_errors_alignment(const std::vector<int>& a, const std::vector<int>& b);

} // namespace velora
