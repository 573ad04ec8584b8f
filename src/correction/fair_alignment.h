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
// very end of both texts are paired. A stretch small enough to be solved whole is read back from
// its end taking, whenever one keeps the count minimal, an equal pair, else a left-out reference
// token, else an added pupil token, and a substituted pair last. A longer stretch is first cut at
// its middle reference token: where the diagonal search's cheapest path crosses it (the path that,
// error count by error count, reaches furthest into the reference, a substitution preferred to a
// left-out token and that to an added one), or, when the errors are many, at the latest place in
// the pupil's text that keeps the count minimal. The same rule then holds inside each part.
std::vector<DiffOp> fewest_errors_alignment(const std::vector<int>& a, const std::vector<int>& b);

} // namespace velora
