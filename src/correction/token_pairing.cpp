#include "correction/token_pairing.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace velora {

namespace {

// Character comparisons of two very long tokens are estimated, not computed.
constexpr std::int64_t CHARACTER_COST_MAX_CELLS = 10000;
// Pairing a token of a glued or split group with a token outside it.
constexpr int CROSS_GROUP_COST = 1000;

} // namespace

// Weighted character edit cost: 0 for the same character, 1 for the same letter in another case
// or with other marks, 2 for another character or one added or left out.
int TokenPairer::character_cost(const TokenText& x, const TokenText& y) {
    const std::size_t lx = x.code_points.size();
    const std::size_t ly = y.code_points.size();
    if (static_cast<std::int64_t>(lx) * static_cast<std::int64_t>(ly) > CHARACTER_COST_MAX_CELLS) {
        return 2 * static_cast<int>(std::max(lx, ly));
    }
    row_.resize(ly + 1);
    std::iota(row_.begin(), row_.end(), 0);
    for (int& v : row_) {
        v *= 2;
    }
    for (std::size_t i = 1; i <= lx; ++i) {
        int diagonal = row_[0];
        row_[0] = static_cast<int>(2 * i);
        for (std::size_t j = 1; j <= ly; ++j) {
            const int up = row_[j];
            const int change = x.code_points[i - 1] == y.code_points[j - 1]     ? 0
                               : x.base_letters[i - 1] == y.base_letters[j - 1] ? 1
                                                                                : 2;
            row_[j] = std::min({up + 2, row_[j - 1] + 2, diagonal + change});
            diagonal = up;
        }
    }
    return row_[ly];
}

int TokenPairer::pair_cost(int r, int s) {
    const int rg = ref_group_[static_cast<std::size_t>(r)];
    const int sg = stu_group_[static_cast<std::size_t>(s)];
    const int cross = rg != sg ? CROSS_GROUP_COST : 0;
    return cross + character_cost(ref_.token(r), stu_.token(s));
}

void TokenPairer::pair(const DiffOp& op, std::vector<std::pair<int, int>>& out, std::vector<bool>& ref_paired,
                       std::vector<bool>& stu_paired) {
    const int m = op.i2 - op.i1;
    const int n = op.j2 - op.j1;
    const bool ref_longer = m >= n;
    const int longer = std::max(m, n);
    const int shorter = std::min(m, n);
    // chosen[k]: the token of the longer side paired with the k-th of the shorter.
    std::vector<int> chosen(static_cast<std::size_t>(shorter));
    const auto cost = [&](int l, int s) {
        return ref_longer ? pair_cost(op.i1 + l, op.j1 + s) : pair_cost(op.i1 + s, op.j1 + l);
    };
    if (shorter == 0) {
        // nothing to pair
    } else if (static_cast<std::int64_t>(m) * n > PAIRING_MAX_CELLS) {
        for (int k = 0; k < shorter; ++k) {
            chosen[static_cast<std::size_t>(k)] = k;
        }
    } else {
        // best[l][s]: least cost of pairing the first s tokens of the shorter side with s of the
        // first l of the longer. Read back from the end, leaving a token of the longer side alone
        // wins a tie, so pairs come as early as they can.
        constexpr int inf = std::numeric_limits<int>::max() / 4;
        const auto w = static_cast<std::size_t>(shorter + 1);
        std::vector<int> best(static_cast<std::size_t>(longer + 1) * w, inf);
        std::vector<std::uint8_t> paired(best.size(), 0);
        for (int l = 0; l <= longer; ++l) {
            best[static_cast<std::size_t>(l) * w] = 0;
        }
        for (int l = 1; l <= longer; ++l) {
            for (int s = 1; s <= std::min(l, shorter); ++s) {
                const std::size_t at = static_cast<std::size_t>(l) * w + static_cast<std::size_t>(s);
                const int alone = best[at - w];
                const int with = best[at - w - 1] + cost(l - 1, s - 1);
                if (with < alone) {
                    best[at] = with;
                    paired[at] = 1;
                } else {
                    best[at] = alone;
                }
            }
        }
        int l = longer;
        int s = shorter;
        while (s > 0) {
            if (paired[static_cast<std::size_t>(l) * w + static_cast<std::size_t>(s)] != 0) {
                chosen[static_cast<std::size_t>(s - 1)] = l - 1;
                --s;
            }
            --l;
        }
    }
    std::size_t next = 0;
    for (int l = 0; l < longer; ++l) {
        const bool has_pair = next < chosen.size() && chosen[next] == l;
        const int partner = has_pair ? static_cast<int>(next++) : -1;
        const int r = ref_longer ? op.i1 + l : (partner >= 0 ? op.i1 + partner : -1);
        const int s = ref_longer ? (partner >= 0 ? op.j1 + partner : -1) : op.j1 + l;
        if (r >= 0 && s < 0) {
            ref_paired[static_cast<std::size_t>(r)] = false;
        }
        if (s >= 0 && r < 0) {
            stu_paired[static_cast<std::size_t>(s)] = false;
        }
        out.emplace_back(r, s);
    }
}

} // namespace velora
