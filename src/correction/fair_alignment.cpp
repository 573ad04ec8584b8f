#include "correction/fair_alignment.h"

#include "base/worker.h"
#include "correction/alignment.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <system_error>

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

// Least-edit alignment search over sub-ranges of a and b. A problem is solved whole by the dynamic
// programme when it is small, or inside a band when its cost is known and small (Ukkonen: a path
// of cost <= t never leaves the diagonals whose distances from both corners add up to <= t).
// Otherwise it is cut in two at a cell of its middle reference row through which a cheapest path
// goes (Hirschberg), found by Ukkonen's diagonal search when the errors are few, else with Myers'
// bit-parallel rows (64 reference tokens a machine word). Memory stays linear in the texts.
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
        distinct_ = distinct;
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
    // From this many cells a halving computes its two rows at the same time.
    static constexpr std::int64_t PARALLEL_CELLS = std::int64_t{1} << 24;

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
        if (std::abs(m - n) > limit || known > limit) {
            return false;
        }
        const std::int64_t area = static_cast<std::int64_t>(n) * m;
        if (area <= SMALL_CELLS || n < 2) {
            return banded(alo, ahi, blo, bhi, n + m) <= limit; // the whole matrix
        }
        if (known >= 0 && band_cells(n, m, known) <= SMALL_CELLS) {
            banded(alo, ahi, blo, bhi, known); // every cheapest path lies in this band
            return true;
        }
        // A cell of the middle reference row on a cheapest path: by the diagonal search while it
        // is cheap (few errors: about d * d steps), else with bit-parallel rows (about n * m / 32
        // word steps in all, a word step being some six times quicker than a diagonal one). With
        // the cost unknown, the search is tried only briefly.
        const std::int64_t fewest = std::max(known, std::abs(m - n));
        const std::int64_t predicted = fewest * std::min<std::int64_t>(2 * fewest + 1, n + m + 1);
        const std::int64_t budget = std::max(SMALL_CELLS, known >= 0 ? area / 64 : area / 512);
        if (predicted > budget) {
            return halve(alo, ahi, blo, bhi, limit);
        }
        const Crossing crossing = diagonal_search(alo, ahi, blo, bhi, known >= 0 ? known : limit, budget);
        switch (crossing.outcome) {
        case Crossing::over_limit:
            return false;
        case Crossing::too_long:
            return halve(alo, ahi, blo, bhi, limit);
        case Crossing::found:
            break;
        }
        if (band_cells(n, m, crossing.cost) <= SMALL_CELLS) {
            banded(alo, ahi, blo, bhi, crossing.cost);
            return true;
        }
        const int mid = alo + n / 2;
        return solve(alo, mid, blo, blo + crossing.column, INF, crossing.cost_before) &&
               solve(mid, ahi, blo + crossing.column, bhi, INF, crossing.cost - crossing.cost_before);
    }

    // The furthest cell of one diagonal reached with some number of errors, and where its path
    // crossed the middle reference row (column -1 before it does).
    struct Reach {
        int row = -1; // -1: no path of this cost on this diagonal
        int column = -1;
        int cost_before = -1;
    };

    // Where a cheapest path crosses the middle reference row: the pupil's column there, with the
    // cost of the path before that cell and in all.
    struct Crossing {
        enum Outcome { found, over_limit, too_long } outcome = too_long;
        int cost = 0;
        int column = 0;
        int cost_before = 0;
    };

    // Ukkonen's diagonal search: for d = 0, 1, ... errors, the furthest reference row each
    // diagonal reaches, sliding along equal tokens for free. It costs about d * d steps plus the
    // slides, so it is quick for long texts with few errors. Each path carries the cell where it
    // crossed the middle row. Gives up (too_long) past `budget` steps; over_limit when the cost
    // exceeds `cap`.
    Crossing diagonal_search(int alo, int ahi, int blo, int bhi, int cap, std::int64_t budget) {
        const int n = ahi - alo;
        const int m = bhi - blo;
        const int mid = n / 2;
        const int end_diagonal = m - n;
        const int* const a = a_.data() + alo;
        const int* const b = b_.data() + blo;
        // For cost d, diagonal k is at index k + d + 2; two cells of padding at each end, which no
        // path reaches, let every diagonal look at its neighbours of the cost before.
        std::vector<Reach>* previous = &reach_[0];
        std::vector<Reach>* current = &reach_[1];
        previous->assign(3, Reach{}); // cost -1: nothing
        std::int64_t work = 0;
        for (int d = 0; d <= cap; ++d) {
            current->assign(static_cast<std::size_t>(2 * d + 5), Reach{});
            const Reach* const before = previous->data() + d + 1; // before[k]: diagonal k at cost d - 1
            Reach* const now = current->data() + d + 2;
            const int k_low = std::max(-d, -n);
            const int k_high = std::min(d, m);
            for (int k = k_low; k <= k_high; ++k) {
                int row = -1;
                const Reach* from = nullptr;
                if (d == 0) {
                    row = 0;
                } else {
                    // On equal rows: a substitution, then a reference token left out, then a
                    // pupil's token added.
                    if (const Reach& p = before[k]; p.row >= 0 && p.row + 1 <= n && p.row + 1 + k <= m) {
                        row = p.row + 1;
                        from = &p;
                    }
                    if (const Reach& p = before[k + 1]; p.row >= 0 && p.row + 1 <= n && p.row + 1 > row) {
                        row = p.row + 1;
                        from = &p;
                    }
                    if (const Reach& p = before[k - 1]; p.row >= 0 && p.row + k <= m && p.row > row) {
                        row = p.row;
                        from = &p;
                    }
                }
                if (row < 0) {
                    continue;
                }
                const bool crossed = from != nullptr && from->row >= mid;
                const int start = row;
                while (row < n && row + k < m && a[row] == b[row + k]) {
                    ++row;
                }
                work += 1 + (row - start);
                Reach& r = now[k];
                r.row = row;
                if (crossed) {
                    r.column = from->column;
                    r.cost_before = from->cost_before;
                } else if (row >= mid) {
                    r.column = mid + k;
                    r.cost_before = d;
                }
                if (k == end_diagonal && row == n) {
                    return {Crossing::found, d, r.column, r.cost_before};
                }
            }
            if (work > budget) {
                return {};
            }
            std::swap(previous, current);
        }
        return {Crossing::over_limit};
    }

    // Diagonals k = j - i of the band for cost t, clipped to the matrix.
    static std::pair<int, int> band(int n, int m, int t) {
        const int d = m - n;
        const int spare = std::max(0, t - std::abs(d)) / 2;
        return {std::max(-n, std::min(0, d) - spare), std::min(m, std::max(0, d) + spare)};
    }
    static std::int64_t band_cells(int n, int m, int t) {
        const auto [kmin, kmax] = band(n, m, t);
        return static_cast<std::int64_t>(n + 1) * std::min(kmax - kmin + 1, m + 1);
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
        // Row i holds columns first(i)..last(i); the steps of all rows are stored one after the other.
        const auto first = [kmin = kmin](int i) {
            return std::max(0, i + kmin);
        };
        const auto last = [kmax = kmax, m](int i) {
            return std::min(m, i + kmax);
        };
        row_start_.resize(static_cast<std::size_t>(n) + 1);
        std::size_t cells = 0;
        for (int i = 0; i <= n; ++i) {
            row_start_[static_cast<std::size_t>(i)] = cells;
            cells += static_cast<std::size_t>(std::max(0, last(i) - first(i) + 1));
        }
        from_.resize(cells);
        costs_[0].resize(static_cast<std::size_t>(m) + 1);
        costs_[1].resize(static_cast<std::size_t>(m) + 1);
        int* prev = costs_[0].data();
        int* cur = costs_[1].data();
        for (int j = first(0); j <= last(0); ++j) {
            prev[j] = j;
            from_[row_start_[0] + static_cast<std::size_t>(j)] = Step::add;
        }
        for (int i = 1; i <= n; ++i) {
            const int ai = a_at(alo + i - 1);
            const int lo = first(i);
            const int hi = last(i);
            const int prev_lo = first(i - 1);
            const int prev_hi = last(i - 1);
            Step* from = from_.data() + row_start_[static_cast<std::size_t>(i)] - lo;
            for (int j = lo; j <= hi; ++j) {
                // Preference on equal costs, as the path is read back from the end: an equal
                // pair, a left-out reference token, an added token, a substitution.
                int best = INF;
                Step step = Step::remove;
                const bool diagonal = j > 0 && j - 1 >= prev_lo && j - 1 <= prev_hi;
                const bool equal = j > 0 && ai == b_at(blo + j - 1);
                if (equal && diagonal && prev[j - 1] < best) {
                    best = prev[j - 1];
                    step = Step::match;
                }
                if (j >= prev_lo && j <= prev_hi && prev[j] + 1 < best) {
                    best = prev[j] + 1;
                    step = Step::remove;
                }
                if (j > lo && cur[j - 1] + 1 < best) {
                    best = cur[j - 1] + 1;
                    step = Step::add;
                }
                if (!equal && diagonal && prev[j - 1] + 1 < best) {
                    best = prev[j - 1] + 1;
                    step = Step::substitute;
                }
                cur[j] = best;
                from[j] = step;
            }
            std::swap(prev, cur);
        }
        const int cost = prev[m];
        if (cost > t && !covers_everything(n, m, t)) {
            return cost;
        }
        const std::size_t appended = steps_.size();
        int i = n;
        int j = m;
        while (i > 0 || j > 0) {
            const Step step = from_[row_start_[static_cast<std::size_t>(i)] + static_cast<std::size_t>(j - first(i))];
            steps_.push_back(step);
            if (step != Step::add) {
                --i;
            }
            if (step != Step::remove) {
                --j;
            }
        }
        std::reverse(steps_.begin() + static_cast<std::ptrdiff_t>(appended), steps_.end());
        return cost;
    }

    // What one computation of a last row works in.
    struct RowScratch {
        std::vector<std::uint64_t> mask; // per token id and lane: its rows in that lane's block
        std::vector<int> row_tokens;
        std::vector<int> column_tokens;
        std::vector<std::int8_t> horizontal;
    };

    // Hirschberg: the cheapest cut of b for the middle reference token, then each half.
    bool halve(int alo, int ahi, int blo, int bhi, int limit) {
        const int mid = alo + (ahi - alo) / 2;
        const int m = bhi - blo;
        std::vector<int> forward;
        std::vector<int> backward;
        // The two halves are independent: on large texts the second runs on a worker, waited for
        // before its row is read (and, should this thread's row fail, before the rows go).
        std::optional<ScopedWorker> other;
        if (static_cast<std::int64_t>(ahi - alo) * m >= PARALLEL_CELLS) {
            try {
                other.emplace(WorkerHandle::start(
                    [&](const std::atomic<bool>&) { last_row(mid, ahi, blo, bhi, true, backward, rows_[1]); }));
            } catch (const std::system_error&) {
                // no worker to be had: both rows here
            }
        }
        if (other) {
            last_row(alo, mid, blo, bhi, false, forward, rows_[0]);
            other.reset();
        } else {
            last_row(alo, mid, blo, bhi, false, forward, rows_[0]);
            last_row(mid, ahi, blo, bhi, true, backward, rows_[0]);
        }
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
    void last_row(int alo, int ahi, int blo, int bhi, bool reversed, std::vector<int>& costs, RowScratch& w) const {
        const int n = ahi - alo;
        const int m = bhi - blo;
        if (w.mask.empty()) {
            w.mask.assign(static_cast<std::size_t>(distinct_) * LANES, 0);
        }
        w.row_tokens.resize(static_cast<std::size_t>(n));
        for (int r = 0; r < n; ++r) {
            w.row_tokens[static_cast<std::size_t>(r)] = reversed ? a_at(ahi - 1 - r) : a_at(alo + r);
        }
        w.column_tokens.resize(static_cast<std::size_t>(m));
        for (int c = 0; c < m; ++c) {
            w.column_tokens[static_cast<std::size_t>(c)] = reversed ? b_at(bhi - 1 - c) : b_at(blo + c);
        }
        // The first row is 0, 1, 2, ...: every horizontal difference entering the top is +1.
        w.horizontal.assign(static_cast<std::size_t>(m), 1);
        for (int r0 = 0; r0 < n;) {
            if (n - r0 >= 64 * LANES) {
                sweep<LANES>(r0, n, m, w);
                r0 += 64 * LANES;
            } else {
                sweep<1>(r0, n, m, w);
                r0 += 64;
            }
        }
        costs.assign(static_cast<std::size_t>(m) + 1, n);
        for (int c = 0; c < m; ++c) {
            costs[static_cast<std::size_t>(c) + 1] =
                costs[static_cast<std::size_t>(c)] + w.horizontal[static_cast<std::size_t>(c)];
        }
    }

    // L consecutive blocks swept together, block k one column behind block k - 1, so that the
    // processor works on L independent chains of dependent word operations at once. Only a single
    // block may be cut short by the end of the text; its bottom row is then below bit 63.
    template <int L> static void sweep(int r0, int n, int m, RowScratch& w) {
        std::uint64_t pv[L];
        std::uint64_t mv[L];
        // The horizontal difference leaving each block's bottom row at its last column: +1, -1.
        std::uint64_t out_plus[L] = {};
        std::uint64_t out_minus[L] = {};
        const int rows = std::min(64, n - r0); // rows of a single block
        const unsigned bottom = L == 1 ? static_cast<unsigned>(rows - 1) : 63U;
        for (int k = 0; k < L; ++k) {
            const int first = r0 + 64 * k;
            for (int r = 0; r < std::min(64, n - first); ++r) {
                w.mask[lane_slot(w.row_tokens[static_cast<std::size_t>(first + r)], k)] |= std::uint64_t{1} << r;
            }
            pv[k] = ~std::uint64_t{0}; // first column 0, 1, 2, ...: vertical differences +1
            mv[k] = 0;
        }
        // Plain pointers: the byte stores below would otherwise make the compiler reload every
        // vector's data pointer at each step.
        std::int8_t* const horizontal = w.horizontal.data();
        const int* const columns = w.column_tokens.data();
        const std::uint64_t* const masks = w.mask.data();
        // One column of block k (Myers 1999): its vertical differences move one column on, given
        // the horizontal difference entering its top row.
        const auto advance = [&](int k, int c) {
            std::uint64_t in_plus;
            std::uint64_t in_minus;
            if (k == 0) {
                in_plus = horizontal[c] > 0 ? 1 : 0;
                in_minus = horizontal[c] < 0 ? 1 : 0;
            } else {
                in_plus = out_plus[k - 1];
                in_minus = out_minus[k - 1];
            }
            std::uint64_t eq = masks[lane_slot(columns[c], k)];
            const std::uint64_t xv = eq | mv[k];
            eq |= in_minus;
            const std::uint64_t xh = (((eq & pv[k]) + pv[k]) ^ pv[k]) | eq;
            std::uint64_t ph = mv[k] | ~(xh | pv[k]);
            std::uint64_t mh = pv[k] & xh;
            out_plus[k] = (ph >> bottom) & 1U;
            out_minus[k] = (mh >> bottom) & 1U;
            ph = (ph << 1U) | in_plus;
            mh = (mh << 1U) | in_minus;
            pv[k] = mh | ~(xv | ph);
            mv[k] = ph & xv;
            if (k == L - 1) {
                horizontal[c] =
                    static_cast<std::int8_t>(static_cast<int>(out_plus[k]) - static_cast<int>(out_minus[k]));
            }
        };
        // Block k reads what block k - 1 left one step earlier: walk the blocks upwards.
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
                w.mask[lane_slot(w.row_tokens[static_cast<std::size_t>(first + r)], k)] = 0;
            }
        }
    }

    static std::size_t lane_slot(int token, int lane) {
        return static_cast<std::size_t>(token) * LANES + static_cast<std::size_t>(lane);
    }

    static constexpr int LANES = 4;

    const std::vector<int>& a_;
    const std::vector<int>& b_;
    int distinct_ = 0;
    std::array<RowScratch, 2> rows_; // one per thread of a halving
    std::vector<Step> steps_;
    std::vector<Step> from_;                  // banded programme: the step that reached each cell
    std::vector<std::size_t> row_start_;      // banded programme: where each row's steps start
    std::array<std::vector<int>, 2> costs_;   // banded programme: two consecutive rows of costs
    std::array<std::vector<Reach>, 2> reach_; // diagonal search: two consecutive costs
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
        const DiffTag tag = equal
                                ? DiffTag::equal
                                : (i > i1 && j > j1 ? DiffTag::replace : (i > i1 ? DiffTag::delete_ : DiffTag::insert));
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
