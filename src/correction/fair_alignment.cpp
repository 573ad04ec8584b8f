#include "correction/fair_alignment.h"

#include "correction/alignment.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>

namespace velora {

namespace {

// Texts longer than this are aligned by the edit-distance search alone.
constexpr std::size_t CLASSIC_ALIGNMENT_MAX_TOKENS = 20000;

// One step of an alignment path.
enum class Step : std::uint8_t { match, remove, add, substitute };

// No alignment of a and b has fewer errors than this: each operation fixes at most one surplus
// token on each side, so the larger of the two surpluses (a's tokens missing from b, counted with
// their repetitions, and the other way round) is a lower bound. It is at least |la - lb|.
int edit_distance_lower_bound(const std::vector<int>& a, const std::vector<int>& b) {
    int distinct = 0;
    for (const int t : a) {
        distinct = std::max(distinct, t + 1);
    }
    for (const int t : b) {
        distinct = std::max(distinct, t + 1);
    }
    std::vector<int> balance(static_cast<std::size_t>(distinct), 0);
    for (const int t : a) {
        ++balance[static_cast<std::size_t>(t)];
    }
    for (const int t : b) {
        --balance[static_cast<std::size_t>(t)];
    }
    int surplus_a = 0;
    int surplus_b = 0;
    for (const int v : balance) {
        (v > 0 ? surplus_a : surplus_b) += std::abs(v);
    }
    return std::max(surplus_a, surplus_b);
}

// Least-edit alignment search over sub-ranges of a and b. Small problems and problems with few
// errors are solved by a banded dynamic programme (Ukkonen: a path of cost <= t never leaves the
// diagonals whose distance from both corners adds up to <= t), widening the band until the cost
// found fits inside it. Large problems with many errors are halved (Hirschberg) with bit-parallel
// rows (Myers' bit-vector algorithm, 64 reference tokens per machine word), so that memory stays
// linear and two texts of 100,000 unrelated tokens still take well under a second.
class EditSearch {
public:
    EditSearch(const std::vector<int>& a, const std::vector<int>& b) : a_(a), b_(b) {
        int distinct = 0;
        for (const int t : a_) {
            distinct = std::max(distinct, t + 1);
        }
        for (const int t : b_) {
            distinct = std::max(distinct, t + 1);
        }
        mask_.assign(static_cast<std::size_t>(distinct) * LANES, 0);
    }

    // The steps of a cheapest alignment, or no value when it costs more than `limit`.
    std::optional<std::vector<Step>> run(int limit) {
        steps_.clear();
        if (!solve(0, static_cast<int>(a_.size()), 0, static_cast<int>(b_.size()), limit)) {
            return std::nullopt;
        }
        return std::move(steps_);
    }

private:
    static constexpr int INF = std::numeric_limits<int>::max() / 4;
    // Below this many cells a problem is solved whole, whatever its cost.
    static constexpr std::int64_t SMALL_CELLS = 1 << 14;
    // Band storage never exceeds this many cells (one byte each).
    static constexpr std::int64_t MAX_BAND_CELLS = std::int64_t{1} << 25;

    int a_at(int i) const { return a_[static_cast<std::size_t>(i)]; }
    int b_at(int j) const { return b_[static_cast<std::size_t>(j)]; }

    // Appends the steps of a cheapest alignment of a[alo, ahi) with b[blo, bhi), whose cost is
    // `known` when known (>= 0). Returns false, with the steps of this call left unspecified, when
    // that alignment costs more than `limit`.
    bool solve(int alo, int ahi, int blo, int bhi, int limit, int known = -1) {
        int prefix = 0;
        while (alo + prefix < ahi && blo + prefix < bhi && a_at(alo + prefix) == b_at(blo + prefix)) {
            ++prefix;
        }
        steps_.insert(steps_.end(), static_cast<std::size_t>(prefix), Step::match);
        alo += prefix;
        blo += prefix;
        int suffix = 0;
        while (ahi - suffix > alo && bhi - suffix > blo && a_at(ahi - suffix - 1) == b_at(bhi - suffix - 1)) {
            ++suffix;
        }
        ahi -= suffix;
        bhi -= suffix;
        // Pairing equal tokens at both ends never costs an error, so `known` still holds.
        if (!solve_middle(alo, ahi, blo, bhi, limit, known)) {
            return false;
        }
        steps_.insert(steps_.end(), static_cast<std::size_t>(suffix), Step::match);
        return true;
    }

    bool solve_middle(int alo, int ahi, int blo, int bhi, int limit, int known) {
        const int n = ahi - alo;
        const int m = bhi - blo;
        if (n == 0 || m == 0) {
            if (std::max(n, m) > limit) {
                return false;
            }
            steps_.insert(steps_.end(), static_cast<std::size_t>(n), Step::remove);
            steps_.insert(steps_.end(), static_cast<std::size_t>(m), Step::add);
            return true;
        }
        const int diagonal = std::abs(m - n);
        if (diagonal > limit || known > limit) {
            return false;
        }
        // Halving costs about n * m / 32 word steps in all: the band is worth it below that.
        const std::int64_t area = static_cast<std::int64_t>(n) * m;
        const auto band_pays = [&](std::int64_t cells, std::int64_t budget) {
            return n < 2 || (cells <= std::max(SMALL_CELLS, budget) && cells <= MAX_BAND_CELLS);
        };
        if (known >= 0) {
            if (!band_pays(band_cells(n, m, known), area / 32)) {
                return halve(alo, ahi, blo, bhi, limit);
            }
            banded(alo, ahi, blo, bhi, known); // within this band by construction
            return true;
        }
        // Cost unknown: widen the band while few errors are likely, then halve.
        std::int64_t spent = 0;
        for (int slack = 4;; slack *= 2) {
            const int t = static_cast<int>(std::min<std::int64_t>(std::int64_t{diagonal} + slack, limit));
            const std::int64_t cells = band_cells(n, m, t);
            if (!band_pays(spent + cells, area / 128)) {
                break;
            }
            spent += cells;
            const int cost = banded(alo, ahi, blo, bhi, t);
            if (cost <= t || covers_everything(n, m, t)) {
                return cost <= limit;
            }
            if (t >= limit) {
                return false; // every path costs more than the limit
            }
        }
        return halve(alo, ahi, blo, bhi, limit);
    }

    // Diagonals k = j - i of the band for cost t, clipped to the matrix.
    static std::pair<int, int> band(int n, int m, int t) {
        const int d = m - n;
        const int spare = std::max(0, t - std::abs(d)) / 2;
        return {std::max(-n, std::min(0, d) - spare), std::min(m, std::max(0, d) + spare)};
    }
    static std::int64_t band_cells(int n, int m, int t) {
        const auto [kmin, kmax] = band(n, m, t);
        return static_cast<std::int64_t>(n + 1) * (kmax - kmin + 1);
    }
    static bool covers_everything(int n, int m, int t) {
        const auto [kmin, kmax] = band(n, m, t);
        return kmin == -n && kmax == m;
    }

    // The banded programme: the cheapest path within the band for t. When its cost is <= t it is
    // a cheapest path of all and its steps are appended; otherwise nothing is appended.
    int banded(int alo, int ahi, int blo, int bhi, int t) {
        const int n = ahi - alo;
        const int m = bhi - blo;
        const auto [kmin, kmax] = band(n, m, t);
        const int width = kmax - kmin + 1;
        std::vector<int> prev(static_cast<std::size_t>(width), INF);
        std::vector<int> cur(static_cast<std::size_t>(width), INF);
        from_.assign(static_cast<std::size_t>(n + 1) * static_cast<std::size_t>(width), Step::match);
        const auto at = [width](int i, int c) {
            return static_cast<std::size_t>(i) * width + c;
        };
        for (int c = 0; c < width; ++c) {
            const int j = kmin + c;
            if (j >= 0 && j <= m) {
                prev[static_cast<std::size_t>(c)] = j;
                from_[at(0, c)] = Step::add;
            }
        }
        for (int i = 1; i <= n; ++i) {
            const int ai = a_at(alo + i - 1);
            for (int c = 0; c < width; ++c) {
                const int j = i + kmin + c;
                const auto cs = static_cast<std::size_t>(c);
                if (j < 0 || j > m) {
                    cur[cs] = INF;
                    continue;
                }
                // Preference on equal costs, as the path is read back from the end: an equal
                // pair, a left-out reference token, an added token, a substitution.
                int best = INF;
                Step step = Step::remove;
                const bool equal = j > 0 && ai == b_at(blo + j - 1);
                if (equal && prev[cs] < best) {
                    best = prev[cs];
                    step = Step::match;
                }
                if (c + 1 < width && prev[cs + 1] + 1 < best) {
                    best = prev[cs + 1] + 1;
                    step = Step::remove;
                }
                if (c > 0 && j > 0 && cur[cs - 1] + 1 < best) {
                    best = cur[cs - 1] + 1;
                    step = Step::add;
                }
                if (!equal && j > 0 && prev[cs] + 1 < best) {
                    best = prev[cs] + 1;
                    step = Step::substitute;
                }
                cur[cs] = best;
                from_[at(i, c)] = step;
            }
            std::swap(prev, cur);
        }
        const int end_c = m - n - kmin;
        const int cost = prev[static_cast<std::size_t>(end_c)];
        if (cost > t && !covers_everything(n, m, t)) {
            return cost;
        }
        const std::size_t first = steps_.size();
        int i = n;
        int c = end_c;
        while (i > 0 || i + kmin + c > 0) {
            const Step step = from_[at(i, c)];
            steps_.push_back(step);
            switch (step) {
            case Step::match:
            case Step::substitute:
                --i;
                break;
            case Step::remove:
                --i;
                ++c;
                break;
            case Step::add:
                --c;
                break;
            }
        }
        std::reverse(steps_.begin() + static_cast<std::ptrdiff_t>(first), steps_.end());
        return cost;
    }

    // Hirschberg: the cheapest cut of b for the middle reference token, then each half.
    bool halve(int alo, int ahi, int blo, int bhi, int limit) {
        const int mid = alo + (ahi - alo) / 2;
        const int m = bhi - blo;
        std::vector<int> forward;
        std::vector<int> backward;
        last_row(alo, mid, blo, bhi, false, forward);
        last_row(mid, ahi, blo, bhi, true, backward);
        int cut = 0;
        int best = INF;
        for (int j = 0; j <= m; ++j) {
            const int total = forward[static_cast<std::size_t>(j)] + backward[static_cast<std::size_t>(m - j)];
            if (total <= best) {
                best = total; // the latest cut wins a tie
                cut = j;
            }
        }
        if (best > limit) {
            return false;
        }
        return solve(alo, mid, blo, blo + cut, INF, forward[static_cast<std::size_t>(cut)]) &&
               solve(mid, ahi, blo + cut, bhi, INF, backward[static_cast<std::size_t>(m - cut)]);
    }

    // costs[j] = edit distance of a[alo, ahi) and the first j tokens of b[blo, bhi), j = 0..m;
    // of the reversed ranges when `reversed`. Myers' bit-vector algorithm in blocks of 64 rows:
    // each block is swept over every column and hands its bottom row's horizontal differences to
    // the block below.
    void last_row(int alo, int ahi, int blo, int bhi, bool reversed, std::vector<int>& costs) {
        const int n = ahi - alo;
        const int m = bhi - blo;
        row_tokens_.resize(static_cast<std::size_t>(n));
        for (int r = 0; r < n; ++r) {
            row_tokens_[static_cast<std::size_t>(r)] = reversed ? a_at(ahi - 1 - r) : a_at(alo + r);
        }
        column_tokens_.resize(static_cast<std::size_t>(m));
        for (int c = 0; c < m; ++c) {
            column_tokens_[static_cast<std::size_t>(c)] = reversed ? b_at(bhi - 1 - c) : b_at(blo + c);
        }
        // The first row is 0, 1, 2, ...: every horizontal difference entering the top is +1.
        horizontal_.assign(static_cast<std::size_t>(m), 1);
        for (int r0 = 0; r0 < n;) {
            if ((n - r0 + 63) / 64 >= LANES) {
                sweep<LANES>(r0, n, m);
                r0 += 64 * LANES;
            } else {
                sweep<1>(r0, n, m);
                r0 += 64;
            }
        }
        costs.assign(static_cast<std::size_t>(m) + 1, n);
        for (int c = 0; c < m; ++c) {
            costs[static_cast<std::size_t>(c) + 1] =
                costs[static_cast<std::size_t>(c)] + horizontal_[static_cast<std::size_t>(c)];
        }
    }

    // L consecutive blocks swept together, block k one column behind block k - 1, so that the
    // processor works on L independent chains of dependent word operations at once.
    template <int L> void sweep(int r0, int n, int m) {
        std::uint64_t pv[L];
        std::uint64_t mv[L];
        std::uint64_t high[L];
        int carry[L] = {};
        for (int k = 0; k < L; ++k) {
            const int first = r0 + 64 * k;
            const int rows = std::min(64, n - first);
            for (int r = 0; r < rows; ++r) {
                mask_[lane_slot(row_tokens_[static_cast<std::size_t>(first + r)], k)] |= std::uint64_t{1} << r;
            }
            high[k] = std::uint64_t{1} << (rows - 1);
            pv[k] = ~std::uint64_t{0}; // first column 0, 1, 2, ...: vertical differences +1
            mv[k] = 0;
        }
        // Plain pointers: the byte stores below would otherwise make the compiler reload every
        // vector's data pointer at each step.
        std::int8_t* const horizontal = horizontal_.data();
        const int* const columns = column_tokens_.data();
        const std::uint64_t* const masks = mask_.data();
        const auto advance = [&](int k, int c) {
            const int hin = k == 0 ? horizontal[c] : carry[k - 1];
            const int hout = advance_block(pv[k], mv[k], high[k], masks[lane_slot(columns[c], k)], hin);
            if (k == L - 1) {
                horizontal[c] = static_cast<std::int8_t>(hout);
            } else {
                carry[k] = hout;
            }
        };
        // Block k reads what block k - 1 left in carry one step earlier: walk the blocks upwards.
        const int middle_end = std::max(L - 1, m);
        for (int step = 0; step < std::min(L - 1, m + L - 1); ++step) {
            for (int k = L - 1; k >= 0; --k) {
                if (step - k >= 0 && step - k < m) {
                    advance(k, step - k);
                }
            }
        }
        for (int step = L - 1; step < m; ++step) {
#pragma GCC unroll 4
            for (int k = L - 1; k >= 0; --k) {
                advance(k, step - k);
            }
        }
        for (int step = middle_end; step < m + L - 1; ++step) {
            for (int k = L - 1; k >= 0; --k) {
                if (step - k >= 0 && step - k < m) {
                    advance(k, step - k);
                }
            }
        }
        for (int k = 0; k < L; ++k) {
            const int first = r0 + 64 * k;
            for (int r = 0; r < std::min(64, n - first); ++r) {
                mask_[lane_slot(row_tokens_[static_cast<std::size_t>(first + r)], k)] = 0;
            }
        }
    }

    // One column of one block (Myers 1999): the block's vertical differences move one column on,
    // given the horizontal difference entering its top; returns the one leaving its bottom row.
    [[gnu::always_inline]] static inline int advance_block(std::uint64_t& pv, std::uint64_t& mv, std::uint64_t high,
                                                           std::uint64_t eq, int hin) {
        const std::uint64_t hin_negative = hin < 0 ? 1 : 0;
        const std::uint64_t xv = eq | mv;
        eq |= hin_negative;
        const std::uint64_t xh = (((eq & pv) + pv) ^ pv) | eq;
        std::uint64_t ph = mv | ~(xh | pv);
        std::uint64_t mh = pv & xh;
        const int hout = static_cast<int>((ph & high) != 0) - static_cast<int>((mh & high) != 0);
        ph = (ph << 1U) | (hin > 0 ? 1 : 0);
        mh = (mh << 1U) | hin_negative;
        pv = mh | ~(xv | ph);
        mv = ph & xv;
        return hout;
    }

    static std::size_t lane_slot(int token, int lane) {
        return static_cast<std::size_t>(token) * LANES + static_cast<std::size_t>(lane);
    }

    static constexpr int LANES = 4;

    const std::vector<int>& a_;
    const std::vector<int>& b_;
    std::vector<std::uint64_t> mask_; // per token id and lane: its rows in that lane's block
    std::vector<int> row_tokens_;
    std::vector<int> column_tokens_;
    std::vector<std::int8_t> horizontal_;
    std::vector<Step> steps_;
    std::vector<Step> from_; // banded programme: the step that reached each cell
};

std::vector<DiffOp> operations_from_steps(const std::vector<Step>& steps) {
    std::vector<DiffOp> ops;
    int i = 0;
    int j = 0;
    std::size_t k = 0;
    while (k < steps.size()) {
        const int i1 = i;
        const int j1 = j;
        const bool equal = steps[k] == Step::match;
        for (; k < steps.size() && (steps[k] == Step::match) == equal; ++k) {
            if (steps[k] != Step::add) {
                ++i;
            }
            if (steps[k] != Step::remove) {
                ++j;
            }
        }
        const char* tag = equal ? "equal" : (i > i1 && j > j1 ? "replace" : (i > i1 ? "delete" : "insert"));
        ops.push_back({tag, i1, i, j1, j});
    }
    return ops;
}

} // namespace

std::vector<DiffOp> fewest_errors_alignment(const std::vector<int>& a, const std::vector<int>& b) {
    EditSearch search(a, b);
    return operations_from_steps(*search.run(std::numeric_limits<int>::max() / 4));
}

std::vector<DiffOp> fair_alignment(const std::vector<int>& a, const std::vector<int>& b) {
    // The block alignment's search grows with the square of the text for common words (over a
    // second for 100,000 tokens of prose); far beyond any dictation it is not tried at all.
    if (std::max(a.size(), b.size()) > CLASSIC_ALIGNMENT_MAX_TOKENS) {
        return fewest_errors_alignment(a, b);
    }
    std::vector<DiffOp> classic = align_tokens(a, b);
    const int classic_count = count_mistakes(classic);
    if (classic_count <= edit_distance_lower_bound(a, b)) {
        return classic;
    }
    EditSearch search(a, b);
    std::optional<std::vector<Step>> steps = search.run(classic_count - 1);
    return steps ? operations_from_steps(*steps) : classic;
}

} // namespace velora
