#pragma once

#include "correction/comparison.h"

#include <vector>

namespace velora {

// How the longest match of a window is searched. Every search gives the same match; `automatic`
// scans the pairs of equal tokens and switches to a suffix automaton of the window when it holds
// too many of them (long texts, texts of a few repeated tokens). The others exist for tests and
// benchmarks.
enum class MatchSearch { automatic, scan, hashing, automaton };

// Ratcliff/Obershelp alignment of two sequences of token ids (equal ids, equal tokens): the
// operations of the classic gestalt procedure, without junk and without popular tokens.
std::vector<DiffOp> align_tokens(const std::vector<int>& a, const std::vector<int>& b,
                                 MatchSearch search = MatchSearch::automatic);

} // namespace velora
