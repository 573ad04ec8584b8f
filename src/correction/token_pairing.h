#pragma once

// Internal to the correction subsystem: which reference token and which pupil's token of a
// replaced stretch make one error.

#include "correction/comparison.h"
#include "correction/word_forms.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace velora {

// Beyond these sizes a replaced stretch is paired in order and not searched for glued words: only
// texts far from any dictation (unrelated texts of thousands of tokens) get there.
constexpr std::int64_t PAIRING_MAX_CELLS = 250000;

// Pairs the tokens of replaced stretches by least character edit cost; a token of a glued or
// split group pairs with one outside it only as a last resort.
class TokenPairer {
public:
    // ref_group and stu_group: each token's glued or split group, or -1; read at each pair().
    TokenPairer(const TextSide& ref, const TextSide& stu, const std::vector<int>& ref_group,
                const std::vector<int>& stu_group)
        : ref_(ref), stu_(stu), ref_group_(ref_group), stu_group_(stu_group) {}

    // As many pairs as the shorter side of op has tokens, in text order, of least total
    // character cost; the longer side's other tokens stand alone. Appends (ref, stu) entries in
    // text order, -1 for no token, and marks in ref_paired and stu_paired the tokens left alone.
    void pair(const DiffOp& op, std::vector<std::pair<int, int>>& out, std::vector<bool>& ref_paired,
              std::vector<bool>& stu_paired);

private:
    int character_cost(const TokenText& x, const TokenText& y);
    int pair_cost(int r, int s);

    const TextSide& ref_;
    const TextSide& stu_;
    const std::vector<int>& ref_group_;
    const std::vector<int>& stu_group_;
    std::vector<int> row_;
};

} // namespace velora
