#include "correction/alignment.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace velora {

namespace {

struct Block {
    int a = 0;
    int b = 0;
    int size = 0;
};

// Polynomial hashes of every prefix of a sequence under two prime moduli, so that the hash of any
// run of tokens is had in constant time.
class PrefixHash {
public:
    static constexpr std::uint64_t P1 = 2147483647ULL; // 2^31 - 1
    static constexpr std::uint64_t P2 = 1000000007ULL;
    static constexpr std::uint64_t B1 = 1000003ULL;
    static constexpr std::uint64_t B2 = 911382323ULL;

    PrefixHash(const std::vector<int>& tokens, std::size_t max_len)
        : h1_(tokens.size() + 1, 0), h2_(tokens.size() + 1, 0), pow1_(max_len + 1, 1), pow2_(max_len + 1, 1) {
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            const auto v = static_cast<std::uint64_t>(tokens[i]) + 1;
            h1_[i + 1] = (h1_[i] * B1 + v) % P1;
            h2_[i + 1] = (h2_[i] * B2 + v) % P2;
        }
        for (std::size_t k = 1; k <= max_len; ++k) {
            pow1_[k] = pow1_[k - 1] * B1 % P1;
            pow2_[k] = pow2_[k - 1] * B2 % P2;
        }
    }

    // Hash of tokens [start, start + len).
    std::uint64_t run(int start, int len) const {
        const auto s = static_cast<std::size_t>(start);
        const auto e = s + static_cast<std::size_t>(len);
        const auto l = static_cast<std::size_t>(len);
        const std::uint64_t x = (h1_[e] + P1 * P1 - h1_[s] * pow1_[l]) % P1;
        const std::uint64_t y = (h2_[e] + P2 * P2 - h2_[s] * pow2_[l]) % P2;
        return (x << 32U) | y;
    }

private:
    std::vector<std::uint64_t> h1_;
    std::vector<std::uint64_t> h2_;
    std::vector<std::uint64_t> pow1_;
    std::vector<std::uint64_t> pow2_;
};

// The longest common run of a window found with a suffix automaton of its B part: linear in the
// window's size, where the scan costs a step per pair of equal tokens. Its match is the scan's:
// of the longest runs, the one that ends first in A (so starts first), at the first place in B
// where that run occurs (the automaton's state keeps the first end of its occurrences).
class MatchAutomaton {
public:
    // The automaton of b[blo, bhi); `distinct` bounds the token ids.
    void build(const std::vector<int>& b, int blo, int bhi, int distinct) {
        states_.clear();
        edges_.clear();
        root_.assign(static_cast<std::size_t>(distinct), -1);
        // At most 2n states and 3n edges for n tokens: the edge table stays under half full.
        std::size_t slots = 64;
        shift_ = 58;
        while (slots < 8 * static_cast<std::size_t>(bhi - blo)) {
            slots *= 2;
            --shift_;
        }
        slot_keys_.assign(slots, EMPTY);
        slot_targets_.resize(slots);
        states_.push_back({0, -1, -1, -1});
        int last = 0;
        for (int j = blo; j < bhi; ++j) {
            const int c = b[static_cast<std::size_t>(j)];
            const int cur = new_state(state(last).len + 1, j - blo);
            int p = last;
            while (p != -1 && next(p, c) < 0) {
                set_next(p, c, cur);
                p = state(p).link;
            }
            if (p == -1) {
                state(cur).link = 0;
            } else {
                const int q = next(p, c);
                if (state(p).len + 1 == state(q).len) {
                    state(cur).link = q;
                } else {
                    const int clone = new_state(state(p).len + 1, state(q).first_end);
                    state(clone).link = state(q).link;
                    for (int e = state(q).edges; e >= 0; e = edges_[static_cast<std::size_t>(e)].next) {
                        const int token = edges_[static_cast<std::size_t>(e)].token;
                        add_edge(clone, token, next(q, token));
                    }
                    while (p != -1 && next(p, c) == q) {
                        set_next(p, c, clone);
                        p = state(p).link;
                    }
                    state(q).link = clone;
                    state(cur).link = clone;
                }
            }
            last = cur;
        }
    }

    Block longest(const std::vector<int>& a, int alo, int ahi, int blo) const {
        Block best{alo, blo, 0};
        int v = 0;
        int length = 0;
        for (int i = alo; i < ahi; ++i) {
            const int c = a[static_cast<std::size_t>(i)];
            while (v != 0 && next(v, c) < 0) {
                v = states_[static_cast<std::size_t>(v)].link;
                length = states_[static_cast<std::size_t>(v)].len;
            }
            const int to = next(v, c);
            if (to >= 0) {
                v = to;
                ++length;
            } else {
                length = 0; // v is the root
            }
            if (length > best.size) {
                best = {i - length + 1, blo + states_[static_cast<std::size_t>(v)].first_end - length + 1, length};
            }
        }
        return best;
    }

private:
    struct State {
        int len;
        int link;
        int first_end; // where in B (from blo) its runs first end
        int edges;     // first edge, -1 for none (the root's are in root_)
    };
    struct Edge {
        int token;
        int target; // as first added; the table has the current one
        int next;
    };

    State& state(int s) { return states_[static_cast<std::size_t>(s)]; }

    int new_state(int len, int first_end) {
        states_.push_back({len, -1, first_end, -1});
        return static_cast<int>(states_.size()) - 1;
    }

    static constexpr std::uint64_t EMPTY = ~std::uint64_t{0};

    static std::uint64_t key_of(int s, int c) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(s)) << 32U) | static_cast<std::uint32_t>(c);
    }

    // The slot of (s, c) in the edge table: its own, or the empty one where it would go.
    std::size_t slot_of(std::uint64_t key) const {
        const std::size_t mask = slot_keys_.size() - 1;
        // The product's top bits: every bit of the state and of the token moves them.
        std::size_t at = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> shift_);
        while (slot_keys_[at] != key && slot_keys_[at] != EMPTY) {
            at = (at + 1) & mask;
        }
        return at;
    }

    int next(int s, int c) const {
        if (s == 0) {
            return root_[static_cast<std::size_t>(c)];
        }
        const std::size_t at = slot_of(key_of(s, c));
        return slot_keys_[at] == EMPTY ? -1 : slot_targets_[at];
    }

    // A new edge: in the table for lookups, and in its state's list for a clone to copy.
    void add_edge(int s, int c, int target) {
        if (s == 0) {
            root_[static_cast<std::size_t>(c)] = target;
            return;
        }
        const std::uint64_t key = key_of(s, c);
        const std::size_t at = slot_of(key);
        slot_keys_[at] = key;
        slot_targets_[at] = target;
        edges_.push_back({c, target, state(s).edges});
        state(s).edges = static_cast<int>(edges_.size()) - 1;
    }

    // Redirects an edge of s (the table answers lookups; the list keeps only which tokens it has).
    void set_next(int s, int c, int target) {
        if (s == 0) {
            root_[static_cast<std::size_t>(c)] = target;
            return;
        }
        const std::size_t at = slot_of(key_of(s, c));
        if (slot_keys_[at] == EMPTY) {
            add_edge(s, c, target);
        } else {
            slot_targets_[at] = target;
        }
    }

    std::vector<State> states_;
    std::vector<Edge> edges_; // per state, the tokens of its edges
    std::vector<int> root_;
    std::vector<std::uint64_t> slot_keys_; // the edge table: (state, token) ...
    std::vector<int> slot_targets_;        // ... and where it leads
    unsigned shift_ = 58;                  // 64 - log2 of the table's size
};

// The classic procedure also drops "popular" tokens (more than 1% of a long text) from its index.
// That rule is left out on purpose: it made a correctly typed comma count as an error in long
// dictations. Every token of B is in the index.
class Aligner {
public:
    Aligner(const std::vector<int>& a, const std::vector<int>& b, MatchSearch search) : a_(a), b_(b), search_(search) {
        int distinct = 0;
        for (const int t : a_) {
            distinct = std::max(distinct, t + 1);
        }
        for (const int t : b_) {
            distinct = std::max(distinct, t + 1);
        }
        distinct_ = distinct;
        // The positions of each token in B, in order, all in one array: token t's are
        // positions_[first_[t], first_[t + 1]).
        first_.assign(static_cast<std::size_t>(distinct) + 1, 0);
        for (const int t : b_) {
            ++first_[static_cast<std::size_t>(t) + 1];
        }
        for (std::size_t t = 1; t < first_.size(); ++t) {
            first_[t] += first_[t - 1];
        }
        positions_.resize(b_.size());
        std::vector<int> next(first_.begin(), first_.end() - 1);
        for (int j = 0; j < static_cast<int>(b_.size()); ++j) {
            positions_[static_cast<std::size_t>(next[static_cast<std::size_t>(b_at(j))]++)] = j;
        }
    }

    std::vector<Block> matching_blocks() {
        const int la = static_cast<int>(a_.size());
        const int lb = static_cast<int>(b_.size());
        std::vector<Block> blocks;
        // A window inside another has no longer match than the one found there: that bound lets
        // the search stop early without changing its result.
        struct Window {
            int alo, ahi, blo, bhi, bound;
        };
        std::vector<Window> pending{{0, la, 0, lb, std::min(la, lb)}};
        while (!pending.empty()) {
            const Window w = pending.back();
            pending.pop_back();
            const Block m = longest_match(w.alo, w.ahi, w.blo, w.bhi, w.bound);
            if (m.size == 0) {
                continue;
            }
            blocks.push_back(m);
            if (w.alo < m.a && w.blo < m.b) {
                pending.push_back({w.alo, m.a, w.blo, m.b, m.size});
            }
            if (m.a + m.size < w.ahi && m.b + m.size < w.bhi) {
                pending.push_back({m.a + m.size, w.ahi, m.b + m.size, w.bhi, m.size});
            }
        }
        std::sort(blocks.begin(), blocks.end(),
                  [](const Block& x, const Block& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; });
        std::vector<Block> merged;
        for (const Block& blk : blocks) {
            if (!merged.empty() && merged.back().a + merged.back().size == blk.a &&
                merged.back().b + merged.back().size == blk.b) {
                merged.back().size += blk.size;
            } else {
                merged.push_back(blk);
            }
        }
        merged.push_back({la, lb, 0});
        return merged;
    }

private:
    int a_at(int i) const { return a_[static_cast<std::size_t>(i)]; }
    int b_at(int j) const { return b_[static_cast<std::size_t>(j)]; }

    // Longest common run in [alo, ahi) x [blo, bhi); of the longest, the one that starts first in
    // A, then first in B.
    Block longest_match(int alo, int ahi, int blo, int bhi, int bound) {
        std::optional<Block> best;
        if (search_ == MatchSearch::automaton || search_ == MatchSearch::automatic) {
            // Scanning costs one step per pair of equal tokens in the window; the automaton a few
            // dozen per token. Past this budget, the automaton is cheaper.
            const std::int64_t width = (ahi - alo) + (bhi - blo);
            if (search_ == MatchSearch::automatic) {
                best = sampled(alo, ahi, blo, bhi, bound, SCAN_STEPS_PER_AUTOMATON_TOKEN * width);
            }
            if (!best) {
                automaton_.build(b_, blo, bhi, distinct_);
                best = automaton_.longest(a_, alo, ahi, blo);
            }
        } else if (search_ == MatchSearch::scan) {
            best = scan(alo, ahi, blo, bhi, bound, INT64_MAX);
        } else if (search_ == MatchSearch::sampling) {
            best = sampled(alo, ahi, blo, bhi, bound, INT64_MAX);
        }
        if (!best) {
            best = hashed(alo, ahi, blo, bhi, bound);
        }
        if (!best) {
            best = scan(alo, ahi, blo, bhi, bound, INT64_MAX); // a hash collision: scan after all
        }
        Block m = *best;
        // Every token of B is in the index, so each run found is already maximal; the extensions
        // of the classic procedure are kept all the same and find nothing.
        while (m.a > alo && m.b > blo && a_at(m.a - 1) == b_at(m.b - 1)) {
            --m.a;
            --m.b;
            ++m.size;
        }
        while (m.a + m.size < ahi && m.b + m.size < bhi && a_at(m.a + m.size) == b_at(m.b + m.size)) {
            ++m.size;
        }
        return m;
    }

    // The classic search: for each row of A, the runs ending at each equal token of B extend the
    // runs of the previous row. Only a strictly longer run replaces the best one, which gives the
    // tie-breaks, and lets the scan stop once the best reaches `bound`. Gives up (no value) after
    // `budget` pairs.
    std::optional<Block> scan(int alo, int ahi, int blo, int bhi, int bound, std::int64_t budget) {
        Block best{alo, blo, 0};
        std::int64_t steps = 0;
        // Runs of the previous row live in one buffer, the current row's in the other; a stamp
        // tells whether an entry was written by the previous row of this very window.
        if (row_ > INT32_MAX - 4 - (ahi - alo)) {
            // Stamps are 32 bits: they start again from clean rows before they would wrap.
            for (std::vector<Cell>& row : cells_) {
                std::fill(row.begin(), row.end(), Cell{});
            }
            row_ = 0;
        }
        if (cells_[0].empty()) {
            // One cell more than B, in front, so the cell before the first token needs no test.
            for (std::vector<Cell>& row : cells_) {
                row.assign(b_.size() + 1, Cell{});
            }
        }
        row_ += 2;
        for (int i = alo; i < ahi && best.size < bound; ++i) {
            ++row_;
            Cell* cur = cells_[static_cast<std::size_t>(row_ & 1)].data();
            const Cell* prev = cells_[static_cast<std::size_t>(1 - (row_ & 1))].data();
            const int* const end = positions_end(a_at(i));
            for (const int* it = std::lower_bound(positions_begin(a_at(i)), end, blo); it != end && *it < bhi; ++it) {
                const auto j = static_cast<std::size_t>(*it);
                // Cell j + 1 holds the run ending at token j; cell j, the one before it.
                const Cell before = prev[j];
                const int k = (before.stamp == row_ - 1 ? before.run : 0) + 1;
                cur[j + 1] = {row_, k};
                if (k > best.size) {
                    best = {i - k + 1, *it - k + 1, k};
                }
                if (++steps > budget) {
                    return std::nullopt;
                }
            }
        }
        return best;
    }

    // The scan's match found from a sample of the rows: a run of at least `stride` tokens crosses
    // one of every `stride` rows of A, where it is found whole by stretching the pair of equal
    // tokens both ways. When the longest run found is shorter than the stride, the rows are
    // sampled again at that length, so a pass or two replace the scan of every row: a copy with a
    // few mistakes has long runs. Of the longest runs, the one that starts first in A, then first
    // in B, as the scan. Gives up (no value) after `budget` steps.
    std::optional<Block> sampled(int alo, int ahi, int blo, int bhi, int bound, std::int64_t budget) {
        std::int64_t steps = 0;
        int stride = std::max(1, std::min({bound, ahi - alo, bhi - blo}));
        for (;;) {
            Block best{alo, blo, 0};
            for (int i = alo + stride - 1; i < ahi && best.size < bound; i += stride) {
                const int* const end = positions_end(a_at(i));
                for (const int* it = std::lower_bound(positions_begin(a_at(i)), end, blo); it != end && *it < bhi;
                     ++it) {
                    const int j = *it;
                    int back = 0;
                    while (back < stride && i - back > alo && j - back > blo &&
                           a_at(i - back - 1) == b_at(j - back - 1)) {
                        ++back;
                    }
                    if (back == stride) {
                        continue; // it crosses the sampled row before: found there
                    }
                    int ahead = 0;
                    while (i + ahead + 1 < ahi && j + ahead + 1 < bhi && a_at(i + ahead + 1) == b_at(j + ahead + 1)) {
                        ++ahead;
                    }
                    const Block run{i - back, j - back, back + 1 + ahead};
                    if (run.size > best.size ||
                        (run.size == best.size && (run.a < best.a || (run.a == best.a && run.b < best.b)))) {
                        best = run;
                    }
                    steps += 1 + back + ahead;
                    if (steps > budget) {
                        return std::nullopt;
                    }
                }
            }
            // Every run of `stride` tokens or more was seen: the longest is among them.
            if (best.size >= stride || stride == 1) {
                return best;
            }
            stride = std::max(1, best.size);
        }
    }

    // The same match found by length: the longest L for which a run of L tokens of the A window
    // also occurs in the B window (binary search, runs compared by hash), then the first such run
    // in A and its first occurrence in B. The match is checked token by token; a hash collision
    // gives no value.
    std::optional<Block> hashed(int alo, int ahi, int blo, int bhi, int bound) {
        if (!hash_a_) {
            const std::size_t longest = std::max(a_.size(), b_.size());
            hash_a_.emplace(a_, longest);
            hash_b_.emplace(b_, longest);
        }
        int lo = 0;
        int hi = std::min({bound, ahi - alo, bhi - blo});
        std::optional<Block> found;
        while (lo < hi) {
            const int mid = lo + (hi - lo + 1) / 2;
            if (std::optional<Block> m = first_run_of_length(alo, ahi, blo, bhi, mid)) {
                lo = mid;
                found = m;
            } else {
                hi = mid - 1;
            }
        }
        if (lo == 0) {
            return Block{alo, blo, 0};
        }
        if (!found || found->size != lo) {
            found = first_run_of_length(alo, ahi, blo, bhi, lo);
        }
        if (!found || !std::equal(a_.begin() + found->a, a_.begin() + found->a + lo, b_.begin() + found->b)) {
            return std::nullopt;
        }
        return found;
    }

    std::optional<Block> first_run_of_length(int alo, int ahi, int blo, int bhi, int len) {
        first_in_b_.clear();
        for (int j = blo; j + len <= bhi; ++j) {
            first_in_b_.try_emplace(hash_b_->run(j, len), j);
        }
        for (int i = alo; i + len <= ahi; ++i) {
            const auto it = first_in_b_.find(hash_a_->run(i, len));
            if (it != first_in_b_.end()) {
                return Block{i, it->second, len};
            }
        }
        return std::nullopt;
    }

    static constexpr std::int64_t SCAN_STEPS_PER_AUTOMATON_TOKEN = 12;

    const std::vector<int>& a_;
    const std::vector<int>& b_;
    const MatchSearch search_;
    const int* positions_begin(int token) const { return positions_.data() + first_[static_cast<std::size_t>(token)]; }
    const int* positions_end(int token) const {
        return positions_.data() + first_[static_cast<std::size_t>(token) + 1];
    }

    std::vector<int> first_;
    std::vector<int> positions_;
    int distinct_ = 0;
    MatchAutomaton automaton_;
    // The run of equal tokens ending at a token of B, valid when written by the row `stamp`.
    struct Cell {
        std::int32_t stamp = -1;
        std::int32_t run = 0;
    };
    std::vector<Cell> cells_[2];
    std::int32_t row_ = 0;
    std::optional<PrefixHash> hash_a_;
    std::optional<PrefixHash> hash_b_;
    std::unordered_map<std::uint64_t, int> first_in_b_;
};

std::vector<DiffOp> operations(const std::vector<Block>& blocks) {
    std::vector<DiffOp> ops;
    int i = 0;
    int j = 0;
    for (const Block& blk : blocks) {
        if (i < blk.a && j < blk.b) {
            ops.push_back({DiffTag::replace, i, blk.a, j, blk.b});
        } else if (i < blk.a) {
            ops.push_back({DiffTag::delete_, i, blk.a, j, blk.b});
        } else if (j < blk.b) {
            ops.push_back({DiffTag::insert, i, blk.a, j, blk.b});
        }
        if (blk.size > 0) {
            ops.push_back({DiffTag::equal, blk.a, blk.a + blk.size, blk.b, blk.b + blk.size});
        }
        i = blk.a + blk.size;
        j = blk.b + blk.size;
    }
    return ops;
}

} // namespace

std::vector<DiffOp> align_tokens(const std::vector<int>& a, const std::vector<int>& b, MatchSearch search) {
    Aligner aligner(a, b, search);
    return operations(aligner.matching_blocks());
}

} // namespace velora
