/*
 * Checks that the fair alignment reaches the smallest possible number of errors. edit_distance
 * computes that number independently over the full matrix, and expect_valid confirms that the
 * operations really describe the two sequences, since a low count would mean nothing otherwise.
 * Random pairs compare three results: the classic alignment of align_tokens, fair_alignment, which
 * must return the classic one when its count is already the smallest, and fewest_errors_alignment,
 * called directly. Longer pairs and a table of ties cover the search itself.
 */
#include "correction/alignment.h"
#include "correction/comparison.h"
#include "correction/fair_alignment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace velora {
namespace {

using Ids = std::vector<int>;
using Ops = std::vector<DiffOp>;

// The textbook programme over the whole matrix: the number every fair count must reach.
int edit_distance(const Ids& a, const Ids& b) {
    // One row stands for the whole matrix: after pass i, row[j] is the distance between the first
    // i ids of a and the first j of b. It starts as j insertions into an empty sequence.
    std::vector<int> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = static_cast<int>(j);
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // row[j] still holds the value of the row above. It must be saved before it is
            // overwritten, because the next column needs it as its diagonal.
            const int up = row[j];
            // The three choices are an id left out, an id added, and a pair that costs 0 when
            // equal and 1 otherwise. For {1, 2} against {2, 1} the rows go 0 1 2, then 1 1 1, then
            // 2 1 2, so the distance is 2.
            row[j] = std::min({up + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// The operations tile both sequences, alternate, and pair only equal ids in equal ones.
void expect_valid(const Ops& ops, const Ids& a, const Ids& b) {
    int i = 0;
    int j = 0;
    for (std::size_t k = 0; k < ops.size(); ++k) {
        const DiffOp& op = ops[k];
        ASSERT_EQ(op.i1, i);
        ASSERT_EQ(op.j1, j);
        if (k > 0) {
            ASSERT_NE(op.tag == DiffTag::equal, ops[k - 1].tag == DiffTag::equal) << "operations must alternate";
        }
        if (op.tag == DiffTag::equal) {
            ASSERT_EQ(op.i2 - op.i1, op.j2 - op.j1);
            ASSERT_TRUE(std::equal(a.begin() + op.i1, a.begin() + op.i2, b.begin() + op.j1));
        } else if (op.tag == DiffTag::replace) {
            ASSERT_TRUE(op.i2 > op.i1 && op.j2 > op.j1);
        } else if (op.tag == DiffTag::delete_) {
            ASSERT_TRUE(op.i2 > op.i1 && op.j2 == op.j1);
        } else {
            ASSERT_EQ(op.tag, DiffTag::insert);
            ASSERT_TRUE(op.i2 == op.i1 && op.j2 > op.j1);
        }
        i = op.i2;
        j = op.j2;
    }
    ASSERT_EQ(i, static_cast<int>(a.size()));
    ASSERT_EQ(j, static_cast<int>(b.size()));
}

// Pairs of every shape a pupil's copy takes: a copy with a few edits, a refrain with a word left
// out, unrelated texts over a few tokens, an empty side, long runs of one token.
std::pair<Ids, Ids> random_pair(std::mt19937& rng) {
    const auto pick = [&rng](int n) {
        // Gives 0 to n - 1, so n must be at least 1.
        return static_cast<int>(rng() % static_cast<unsigned>(n));
    };
    Ids a;
    const int shape = pick(5);
    const int distinct = 1 + pick(shape == 0 ? 30 : 5);
    const int length = pick(shape == 4 ? 400 : 120);
    if (shape == 1) { // a refrain
        Ids verse;
        // At least one id, since an empty verse could keep the loop below from ever ending.
        for (int k = 1 + pick(12); k > 0; --k) {
            verse.push_back(pick(distinct));
        }
        while (static_cast<int>(a.size()) < length) {
            a.insert(a.end(), verse.begin(), verse.end());
        }
    } else {
        while (static_cast<int>(a.size()) < length) {
            // Shape 3 adds runs of 1 to 8 equal ids; the other shapes here add one at a time.
            a.insert(a.end(), shape == 3 ? 1 + pick(8) : 1, pick(distinct));
        }
    }
    Ids b;
    if (shape == 2 || shape == 4) {
        for (int k = pick(length + 10); k > 0; --k) {
            b.push_back(pick(distinct));
        }
    } else {
        b = a;
        for (int edits = pick(12); edits > 0; --edits) {
            // In an empty b this is also end(), where inserting is allowed but erasing or writing
            // isn't, hence the guards below.
            const auto at = b.begin() + (b.empty() ? 0 : pick(static_cast<int>(b.size())));
            switch (pick(3)) {
            case 0:
                // distinct + 3 also allows ids that a never holds, like words foreign to the
                // dictation.
                b.insert(at, pick(distinct + 3));
                break;
            case 1:
                if (!b.empty()) {
                    b.erase(at);
                }
                break;
            default:
                if (!b.empty()) {
                    *at = pick(distinct + 3);
                }
                break;
            }
        }
    }
    return {a, b};
}

TEST(FairAlignmentTest, CountIsTheEditDistanceAndTheClassicAlignmentStaysWhereItWasFair) {
    std::mt19937 rng(20240515);
    int classic_was_fair = 0;
    int mended = 0;
    int largest_saving = 0;
    for (int round = 0; round < 10000; ++round) {
        const auto [a, b] = random_pair(rng);
        SCOPED_TRACE("round " + std::to_string(round));
        const Ops classic = align_tokens(a, b);
        const Ops fair = fair_alignment(a, b);
        const int distance = edit_distance(a, b);
        const int classic_count = count_mistakes(classic);
        expect_valid(fair, a, b);
        ASSERT_EQ(count_mistakes(fair), distance);
        // The distance is the smallest count possible, so the classic count equals it or is
        // larger. When it is equal, the operations must stay identical, not just as cheap.
        if (classic_count == distance) {
            ++classic_was_fair;
            ASSERT_EQ(fair, classic) << "a fair classic alignment is kept as it is";
        } else {
            ASSERT_GT(classic_count, distance);
            ++mended;
            largest_saving = std::max(largest_saving, classic_count - distance);
        }
        // Called directly as well, because fair_alignment may hand back the classic result and say
        // nothing about the search.
        const Ops searched = fewest_errors_alignment(a, b);
        expect_valid(searched, a, b);
        ASSERT_EQ(count_mistakes(searched), distance);
    }
    std::cout << "[ fair count ] classic count already fair: " << classic_was_fair << ", mended: " << mended
              << ", largest saving: " << largest_saving << " errors\n";
    // Guards the test itself: both branches above must have been taken often, or one of the two
    // promises was hardly tried.
    EXPECT_GT(classic_was_fair, 1000);
    EXPECT_GT(mended, 1000);
}

TEST(FairAlignmentTest, LongTextsGetTheExactDistanceWhateverTheirErrors) {
    // Long copies with few errors go through the diagonal search, unrelated texts through halving
    // with bit-parallel rows, lopsided pairs through the band.
    std::mt19937 rng(7);
    const auto random_ids = [&rng](int length, int distinct) {
        Ids out;
        for (int k = 0; k < length; ++k) {
            out.push_back(static_cast<int>(rng() % static_cast<unsigned>(distinct)));
        }
        return out;
    };
    const auto edited = [&rng](Ids ids, int edits, int distinct) {
        for (int e = 0; e < edits; ++e) {
            // Needs a non-empty sequence; the shortest one here has 3000 ids and takes 900 edits,
            // so erasing can't empty it.
            const auto at = ids.begin() + static_cast<std::ptrdiff_t>(rng() % ids.size());
            const int id = static_cast<int>(rng() % static_cast<unsigned>(distinct));
            switch (rng() % 3) {
            case 0:
                ids.insert(at, id);
                break;
            case 1:
                ids.erase(at);
                break;
            default:
                *at = id;
                break;
            }
        }
        return ids;
    };
    std::vector<std::pair<Ids, Ids>> pairs;
    for (const auto& [la, lb, distinct] : std::vector<std::tuple<int, int, int>>{
             {2000, 2000, 3}, {1500, 700, 5}, {130, 2100, 2}, {1000, 1000, 400}, {4000, 30, 20}}) {
        pairs.emplace_back(random_ids(la, distinct), random_ids(lb, distinct));
    }
    for (const auto& [length, edits, distinct] :
         std::vector<std::tuple<int, int, int>>{{5000, 40, 300}, {5000, 400, 300}, {4000, 150, 4}, {3000, 900, 50}}) {
        Ids a = random_ids(length, distinct);
        pairs.emplace_back(a, edited(a, edits, distinct + 2));
    }
    for (const auto& [a, b] : pairs) {
        SCOPED_TRACE(std::to_string(a.size()) + "x" + std::to_string(b.size()));
        const int distance = edit_distance(a, b);
        const Ops ops = fewest_errors_alignment(a, b);
        expect_valid(ops, a, b);
        EXPECT_EQ(count_mistakes(ops), distance);
        EXPECT_EQ(count_mistakes(fair_alignment(a, b)), distance);
    }
}

TEST(FairAlignmentTest, TiesPreferEqualPairsThenLeftOutThenAddedTokens) {
    // Each case has several alignments of the same cost, so the exact operations matter. In the
    // last, 1 at the start and 3 at the end are paired first, which leaves out "2 1" rather than
    // "1 2".
    const struct {
        Ids a;
        Ids b;
        Ops ops;
    } cases[] = {
        // "x y" typed "y x": two substitutions cost as much, but an equal pair is kept; read back
        // from the end, the reference's last token is the one left out.
        {{1, 2}, {2, 1}, {{DiffTag::insert, 0, 0, 0, 1}, {DiffTag::equal, 0, 1, 1, 2}, {DiffTag::delete_, 1, 2, 2, 2}}},
        // Equal tokens at both ends are paired first: the second copy of a doubled word is added.
        {{1, 2, 3},
         {1, 2, 2, 3},
         {{DiffTag::equal, 0, 2, 0, 2}, {DiffTag::insert, 2, 2, 2, 3}, {DiffTag::equal, 2, 3, 3, 4}}},
        {{1, 2, 1, 3},
         {1, 3},
         {{DiffTag::equal, 0, 1, 0, 1}, {DiffTag::delete_, 1, 3, 1, 1}, {DiffTag::equal, 3, 4, 1, 2}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fewest_errors_alignment(c.a, c.b), c.ops);
    }
}

} // namespace
} // namespace velora
