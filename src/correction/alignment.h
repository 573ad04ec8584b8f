#pragma once

#include "correction/comparison.h"

#include <vector>

namespace velora {

// How the longest match of a window is searched. Every search gives the same match: `scan` visits
// every pair of equal tokens, `sampling` the pairs of one row in every few (as many as the longest
// run is long), `hashing` compares runs by hash, `automaton` walks a suffix automaton of the
// window. `automatic` samples, and switches to the automaton when the window holds too many
// pairs (long texts, texts of a few repeated tokens). The others exist for tests and benchmarks.
enum class MatchSearch { automatic, scan, sampling, hashing, automaton };

// Ratcliff/Obershelp alignment of two sequences of token ids (equal ids, equal tokens): the
// operations of the classic gestalt procedure, without junk and without popular tokens.
std::vector<DiffOp> align_tokens(const std::vector<int>& a, const std::vector<int>& b,
                                 MatchSearch search = MatchSearch::automatic);

} // namespace velora
