#include "correction/alignment.h"
#include "correction/comparison.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace velora {
namespace {

using Ops = std::vector<DiffOp>;

// Token sequences of every kind the searches must agree on: random over few or many ids, a
// periodic pattern, long runs of one id, a copy with edits.
std::vector<int> sequence(std::mt19937& rng, int length) {
    std::vector<int> out;
    const int kind = static_cast<int>(rng() % 4);
    const int distinct = 1 + static_cast<int>(rng() % (kind == 0 ? 40 : 4));
    const int period = 1 + static_cast<int>(rng() % 5);
    while (static_cast<int>(out.size()) < length) {
        const int id = static_cast<int>(rng() % static_cast<unsigned>(distinct));
        switch (kind) {
        case 2:
            out.push_back(static_cast<int>(out.size()) % period % distinct);
            break;
        case 3:
            out.insert(out.end(), 1 + rng() % 30, id);
            break;
        default:
            out.push_back(id);
            break;
        }
    }
    out.resize(static_cast<std::size_t>(length));
    return out;
}

TEST(AlignmentTest, EverySearchFindsTheScansMatches) {
    std::mt19937 rng(2024);
    for (int round = 0; round < 400; ++round) {
        const std::vector<int> a = sequence(rng, static_cast<int>(rng() % 400));
        std::vector<int> b = round % 2 == 0 ? sequence(rng, static_cast<int>(rng() % 400)) : a;
        for (int edit = 0; edit < 10 && !b.empty(); ++edit) {
            b[rng() % b.size()] = static_cast<int>(rng() % 5);
        }
        const Ops scanned = align_tokens(a, b, MatchSearch::scan);
        for (const MatchSearch search :
             {MatchSearch::sampling, MatchSearch::hashing, MatchSearch::automaton, MatchSearch::automatic}) {
            ASSERT_EQ(align_tokens(a, b, search), scanned)
                << "round " << round << ", search " << static_cast<int>(search);
        }
    }
}

TEST(AlignmentTest, LongRepetitiveTextsStayQuickAndExact) {
    // 50,000 copies of one word against the same with one word inserted in the middle: the scan
    // alone visits more than a billion pairs here.
    std::string ref;
    std::string stu;
    for (int k = 0; k < 50000; ++k) {
        ref += "la ";
        stu += k == 25000 ? "bas la " : "la ";
    }
    const ComparisonResult r = compare_texts(ref, stu);
    EXPECT_EQ(r.diff_ops, (Ops{{DiffTag::equal, 0, 25000, 0, 25000},
                               {DiffTag::insert, 25000, 25000, 25000, 25001},
                               {DiffTag::equal, 25000, 50000, 25001, 50001}}));
    EXPECT_EQ(r.mistakes, 1);
    EXPECT_EQ(r.score, 100);
}

} // namespace
} // namespace velora
