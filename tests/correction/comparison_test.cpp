/*
 * Checks how two texts are cut into tokens, aligned, counted for mistakes and scored, from the raw
 * comparison up to the correction of a typed dictation. Tables of texts with hand-written results
 * pin exact behaviour, while long and random texts are checked through one shared helper that
 * walks the operations and verifies their structure. The raw tests feed compare_texts directly, so
 * apostrophes, accents and byte-order marks count as typed. The last tests cover the preparation
 * steps and then run them ahead of the comparison, where those differences must stop counting.
 */
#include "correction/alignment.h"
#include "correction/comparison.h"
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace velora {

// Readable operations in failure messages: "replace 2-3/2-3".
void PrintTo(const DiffOp& op, std::ostream* os) {
    *os << diff_tag_name(op.tag) << " " << op.i1 << "-" << op.i2 << "/" << op.j1 << "-" << op.j2;
}

namespace {

using Tokens = std::vector<std::string>;
using Ops = std::vector<DiffOp>;

// The first pair is a half-open token range in the reference, the second one in the pupil's text:
// rep(2, 3, 2, 3) replaces token 2 alone on both sides.
DiffOp eq(int i1, int i2, int j1, int j2) {
    return {DiffTag::equal, i1, i2, j1, j2};
}
DiffOp rep(int i1, int i2, int j1, int j2) {
    return {DiffTag::replace, i1, i2, j1, j2};
}
// A deletion takes no pupil tokens, so j1 equals j2 and marks the place where the missing tokens
// would stand: del(6, 7, 6, 6).
DiffOp del(int i1, int i2, int j1, int j2) {
    return {DiffTag::delete_, i1, i2, j1, j2};
}
DiffOp ins(int i1, int i2, int j1, int j2) {
    return {DiffTag::insert, i1, i2, j1, j2};
}

// What every alignment must satisfy, whatever the texts.
void expect_valid_alignment(const ComparisonResult& r) {
    // Both counters hold the end of the previous operation, where the next one has to begin. A
    // failed ASSERT here leaves only this helper; the calling test goes on with its next
    // statement.
    int i = 0;
    int j = 0;
    std::optional<DiffTag> previous;
    for (const DiffOp& op : r.diff_ops) {
        ASSERT_EQ(op.i1, i);
        ASSERT_EQ(op.j1, j);
        ASSERT_LE(op.i1, op.i2);
        ASSERT_LE(op.j1, op.j2);
        const bool is_equal = op.tag == DiffTag::equal;
        // Neighbouring changes must be merged: a deletion directly followed by an insertion has to
        // arrive as one replace, and two equal runs in a row as one.
        ASSERT_TRUE(!previous || (*previous == DiffTag::equal) != is_equal) << "operations must alternate";
        if (is_equal) {
            // The lengths are compared before the contents because the three-iterator std::equal
            // takes its length from the reference range alone.
            ASSERT_EQ(op.i2 - op.i1, op.j2 - op.j1);
            ASSERT_GT(op.i2, op.i1);
            ASSERT_TRUE(
                std::equal(r.ref_words.begin() + op.i1, r.ref_words.begin() + op.i2, r.stu_words.begin() + op.j1));
        } else if (op.tag == DiffTag::replace) {
            ASSERT_TRUE(op.i2 > op.i1 && op.j2 > op.j1);
        } else if (op.tag == DiffTag::delete_) {
            ASSERT_TRUE(op.i2 > op.i1 && op.j2 == op.j1);
        } else {
            ASSERT_EQ(op.tag, DiffTag::insert);
            ASSERT_TRUE(op.i2 == op.i1 && op.j2 > op.j1);
        }
        previous = op.tag;
        i = op.i2;
        j = op.j2;
    }
    // Each operation started where the last one ended, so reaching both sizes proves that no token
    // was skipped or covered twice.
    ASSERT_EQ(i, static_cast<int>(r.ref_words.size()));
    ASSERT_EQ(j, static_cast<int>(r.stu_words.size()));
    // The total counts reference tokens, punctuation included, whatever the length of the pupil's
    // text.
    ASSERT_EQ(r.total_words, static_cast<int>(r.ref_words.size()));
    ASSERT_GE(r.score, 0);
    ASSERT_LE(r.score, 100);
}

TEST(TokenizeTest, WordsRunsAndSingleCodePoints) {
    const struct {
        std::string text;
        Tokens tokens;
    } cases[] = {
        {"peut-être", {"peut", "-", "être"}},
        {"l’école", {"l", "’", "école"}},
        {"l'école", {"l", "'", "école"}},
        {"3,5", {"3", ",", "5"}},
        {"x² ½ Ⅻ", {"x²", "½", "Ⅻ"}},
        {"Bonjour\u00A0!", {"Bonjour", "!"}},
        {"Bonjour\u202F!", {"Bonjour", "!"}},
        {"e\u0301t\u00E9", {"e", "\u0301", "t\u00E9"}},
        {"\uFEFFLe\u200Bchat", {"\uFEFF", "Le", "\u200B", "chat"}},
        {"👩‍👧!", {"👩", "\u200D", "👧", "!"}},
        {"mot_composé «ici» ...", {"mot_composé", "«", "ici", "»", ".", ".", "."}},
        {"\t\n\r\v\f\u3000\u2028", {}},
        {"", {}},
        // A byte that starts no valid sequence is a U+FFFD of its own, inside a word or not.
        {"ab\xFF"
         "cd",
         {"ab", "\uFFFD", "cd"}},
        {"été\xC3", {"été", "\uFFFD"}},
        {"\xE2\x80 \uFFFD", {"\uFFFD", "\uFFFD", "\uFFFD"}},
    };
    for (const auto& c : cases) {
        // Each text is passed once as reference and once as the pupil's text, so both sides must
        // be cut the same way.
        EXPECT_EQ(compare_texts(c.text, "").ref_words, c.tokens) << c.text;
        const ComparisonResult r = compare_texts("", c.text);
        EXPECT_EQ(r.stu_words, c.tokens) << c.text;
        // The spans are those token_spans cuts, each the bytes its token came from.
        const std::vector<TokenSpan> spans = token_spans(c.text);
        // The sizes must agree before the loop indexes both lists with the same k.
        ASSERT_EQ(r.stu_spans.size(), spans.size()) << c.text;
        for (std::size_t k = 0; k < spans.size(); ++k) {
            EXPECT_EQ(r.stu_spans[k].begin, spans[k].begin) << c.text;
            EXPECT_EQ(r.stu_spans[k].end, spans[k].end) << c.text;
            const std::string bytes = c.text.substr(spans[k].begin, spans[k].end - spans[k].begin);
            // A token equals its source bytes unless it is a U+FFFD standing for one stray byte. A
            // genuine U+FFFD is three bytes long and passes through the first half of the test.
            EXPECT_TRUE(bytes == c.tokens[k] || (c.tokens[k] == "\uFFFD" && bytes.size() == 1)) << c.text;
        }
        // With a stray byte, the token U+FFFD no longer equals the byte its span covers, so
        // spans_cut must be true exactly for valid UTF-8.
        EXPECT_EQ(spans_cut(r.stu_spans, r.stu_words, c.text), find_invalid_utf8(c.text) == std::string::npos)
            << c.text;
    }
}

// A replace costs the longer of its two sides: rep(1, 2, 1, 5) in the "Bonjour." case is 4
// mistakes against 2 reference tokens, and the score stops at 0. In the first case one replace and
// one deletion make 2 mistakes of 7, or 71.4, rounded to 71. An empty reference scores 100 even
// when the pupil typed something.
TEST(CompareTextsTest, ExampleAlignments) {
    const struct {
        std::string ref;
        std::string stu;
        Ops ops;
        int mistakes;
        int total;
        int score;
    } cases[] = {
        {"Le chat dort sur le tapis.",
         "Le chat dors sur le tapis",
         {eq(0, 2, 0, 2), rep(2, 3, 2, 3), eq(3, 6, 3, 6), del(6, 7, 6, 6)},
         2,
         7,
         71},
        {"Les petits enfants jouent dans la cour.",
         "Les petits enfant jouent dans la cour.",
         {eq(0, 2, 0, 2), rep(2, 3, 2, 3), eq(3, 8, 3, 8)},
         1,
         8,
         88},
        {"Les petits enfants jouent dans la cour.",
         "Les petit enfant jouent dans la cours.",
         {eq(0, 1, 0, 1), rep(1, 3, 1, 3), eq(3, 6, 3, 6), rep(6, 7, 6, 7), eq(7, 8, 7, 8)},
         3,
         8,
         62},
        {"Il viendra peut-être demain.",
         "Il viendra peut être demain.",
         {eq(0, 3, 0, 3), del(3, 4, 3, 3), eq(4, 7, 3, 6)},
         1,
         7,
         86},
        {"Aujourd’hui, il fait beau.", "Aujourdhui il fait beau.", {rep(0, 4, 0, 1), eq(4, 8, 1, 5)}, 4, 8, 50},
        {"Bonjour.", "Bonjour à tous les amis", {eq(0, 1, 0, 1), rep(1, 2, 1, 5)}, 4, 2, 0},
        {"Le", "le", {rep(0, 1, 0, 1)}, 1, 1, 0},
        // compare_texts itself applies no normalisation: decomposed letters differ.
        {"\u00E9t\u00E9", "e\u0301te\u0301", {rep(0, 1, 0, 4)}, 4, 1, 0},
        // Tie-breaks: the earliest block in the reference, then in the pupil's text.
        {"x y x y", "x y", {eq(0, 2, 0, 2), del(2, 4, 2, 2)}, 2, 4, 50},
        {"x", "x x", {eq(0, 1, 0, 1), ins(1, 1, 1, 2)}, 1, 1, 0},
        {"y x", "x y x", {ins(0, 0, 0, 1), eq(0, 2, 1, 3)}, 1, 2, 50},
        {"a b c", "", {del(0, 3, 0, 0)}, 3, 3, 0},
        {"", "Bonjour", {ins(0, 0, 0, 1)}, 1, 0, 100},
        {"", "", {}, 0, 0, 100},
        {"\uFEFFLe chat dort.", "Le chat dort.", {del(0, 1, 0, 0), eq(1, 5, 0, 4)}, 1, 5, 80},
        {"L'école est fermée.", "L’école est fermée.", {eq(0, 1, 0, 1), rep(1, 2, 1, 2), eq(2, 6, 2, 6)}, 1, 6, 83},
    };
    for (const auto& c : cases) {
        // Failures inside the shared helper report the helper's own lines, so the trace adds the
        // two texts that caused them.
        SCOPED_TRACE(c.ref + " | " + c.stu);
        const ComparisonResult r = compare_texts(c.ref, c.stu);
        EXPECT_EQ(r.diff_ops, c.ops);
        EXPECT_EQ(r.mistakes, c.mistakes);
        EXPECT_EQ(r.total_words, c.total);
        EXPECT_EQ(r.score, c.score);
        expect_valid_alignment(r);
    }
}

// Exact halves go to the even neighbour, so 87.5 gives 88 but 62.5 gives 62. The 17 and 23 of 40
// cases show that the computed double decides: exact arithmetic would round 57.5 to 58 and 42.5 to
// 42. One mistake in 200 still scores 100, so a full score does not mean zero mistakes. Without
// reference tokens the score is 100 whatever the mistakes.
TEST(ScoreTest, HalfToEvenOnTheDoubleAndClamped) {
    const struct {
        int mistakes;
        int total;
        int score;
    } cases[] = {
        {1, 8, 88},    // 87.5
        {3, 8, 62},    // 62.5
        {1, 40, 98},   // 97.5
        {3, 40, 92},   // 92.5
        {17, 40, 57},  // just below 57.5 in doubles
        {23, 40, 43},  // just above 42.5 in doubles
        {1, 200, 100}, // 99.5
        {3, 200, 98},  // 98.5
        {2, 7, 71},    {0, 5, 100}, {5, 5, 0}, {4, 2, 0}, {1000, 1, 0}, {0, 0, 100}, {7, 0, 100},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(score_from_counts(c.mistakes, c.total), c.score) << c.mistakes << "/" << c.total;
    }
}

// A long text with many commas, around "maison , jardin" written "mèson , jardain".
std::pair<std::string, std::string> long_text_with_commas(int filler_words) {
    // The numbers make each filler word unique, leaving the comma as the only repeated token. Each
    // side holds 30 tokens of words and commas plus the filler: 75 fillers give 105 + 3 + 105 =
    // 213 tokens.
    std::string prefix;
    std::string suffix;
    for (int k = 0; k < 15; ++k) {
        prefix += "avant" + std::to_string(k) + " , ";
        suffix += " apres" + std::to_string(k) + " ,";
    }
    for (int k = 0; k < filler_words; ++k) {
        prefix += "debut" + std::to_string(k) + " ";
        suffix += " fin" + std::to_string(k);
    }
    return {prefix + "maison , jardin" + suffix, prefix + "mèson , jardain" + suffix};
}

TEST(CompareTextsTest, ACorrectCommaIsNeverAnErrorInALongText) {
    // 213 pupil tokens with 31 commas: the comma between the two misspelt words is still matched
    // (the "popular token" rule of the classic procedure counted it wrong: 3 errors).
    const auto [ref, stu] = long_text_with_commas(75);
    const ComparisonResult r = compare_texts(ref, stu);
    ASSERT_EQ(r.stu_words.size(), 213u);
    ASSERT_EQ(std::count(r.stu_words.begin(), r.stu_words.end(), ","), 31);
    EXPECT_EQ(r.mistakes, 2);
    // The prefix fills tokens 0 to 104, so the misspelt words sit at 105 and 107 with the matched
    // comma between them at 106.
    EXPECT_EQ(r.diff_ops, (Ops{eq(0, 105, 0, 105), rep(105, 106, 105, 106), eq(106, 107, 106, 107),
                               rep(107, 108, 107, 108), eq(108, 213, 108, 213)}));

    // With 10 fillers the text has 83 tokens, and the result must not depend on the length.
    const auto [short_ref, short_stu] = long_text_with_commas(10);
    EXPECT_EQ(compare_texts(short_ref, short_stu).mistakes, 2);
}

TEST(CompareTextsTest, RepeatedTokensCountOneErrorPerLeftOutToken) {
    // Long texts of few distinct tokens: "x x y" typed "x y" 300 times is 300 tokens left out. The
    // classic block alignment counted 598 (a "delete" and an "insert" around each block).
    std::string ref;
    std::string stu;
    for (int k = 0; k < 300; ++k) {
        ref += "x x y ";
        stu += "x y ";
    }
    const ComparisonResult r = compare_texts(ref, stu);
    expect_valid_alignment(r);
    EXPECT_EQ(r.mistakes, 300);
    // 300 mistakes of 900 reference tokens leave 66.7, rounded to 67.
    EXPECT_EQ(r.score, 67);
    // align_tokens works on integers, so both texts must go through the same mapping for equal
    // words to get equal numbers.
    const auto ids = [](const Tokens& words) {
        std::vector<int> out;
        for (const std::string& w : words) {
            out.push_back(w == "x" ? 0 : 1);
        }
        return out;
    };
    // Calling align_tokens directly shows the block alignment that compare_texts must improve on
    // for this text. It drops the first "x", matches "x y x", then has to insert the pupil's "y"
    // at token 3.
    const Ops classic = align_tokens(ids(r.ref_words), ids(r.stu_words));
    ASSERT_EQ(classic.size(), 303u);
    EXPECT_EQ(classic[0], del(0, 1, 0, 0));
    EXPECT_EQ(classic[1], eq(1, 4, 0, 3));
    EXPECT_EQ(classic[2], ins(4, 4, 3, 4));
    EXPECT_EQ(count_mistakes(classic), 598);
}

TEST(CompareTextsTest, AnyInputGivesAValidAlignment) {
    // The fixed seed lets a failing round be reproduced by running the test again.
    std::mt19937 rng(12345);
    const std::vector<std::string> vocabulary = {"le", "la", ",", ".", "é", "e\u0301", "’", "😀", "chat", "x"};
    for (int round = 0; round < 300; ++round) {
        // Between 1 and 10 vocabulary entries are in use, so some rounds repeat very few tokens
        // and have many equally good alignments.
        const int distinct = 1 + static_cast<int>(rng() % vocabulary.size());
        const auto text = [&](int length) {
            std::string out;
            for (int k = 0; k < length; ++k) {
                out += vocabulary[rng() % static_cast<unsigned>(distinct)] + (rng() % 4 == 0 ? "\n" : " ");
            }
            return out;
        };
        const std::string ref = text(static_cast<int>(rng() % 260));
        // A third of the rounds compare unrelated texts; the others append three entries to the
        // reference. Generated text ends in a separator, so the addition cannot fuse with the last
        // word.
        const std::string stu = round % 3 == 0 ? text(static_cast<int>(rng() % 260)) : ref + text(3);
        SCOPED_TRACE(ref + " | " + stu);
        const ComparisonResult r = compare_texts(ref, stu);
        expect_valid_alignment(r);
        // A drawn length of 0 gives an empty reference; the structural check above still applies
        // to it.
        if (r.total_words > 0) {
            EXPECT_EQ(r.score, score_from_counts(r.mistakes, r.total_words));
        }
    }
}

TEST(CompareTextsTest, HugeAndOddTextsAreAccepted) {
    std::string big;
    // The size is in bytes. A sentence has 63 bytes and 15 tokens, so the loop stops at 1588
    // copies, or 23,820 tokens.
    while (big.size() < 100000) {
        big += "Le petit chat, qui dormait près du feu, s’éveilla soudain. ";
    }
    std::string changed = big;
    // Searching from byte 50000 puts the single changed word near the middle, with long equal runs
    // on both sides.
    changed.replace(changed.find("chat", 50000), 4, "chien");
    const ComparisonResult r = compare_texts(big, changed);
    expect_valid_alignment(r);
    EXPECT_GT(r.total_words, 15000);
    EXPECT_EQ(r.mistakes, 1);

    for (const std::string odd :
         {"\uFEFF", "👨‍👩‍👧‍👦🏽", "\u0301\u0301\u0301", "\xFF\xFE", "\u200B"}) {
        expect_valid_alignment(compare_texts(odd, odd));
        expect_valid_alignment(compare_texts(odd, "mot"));
        // Identical texts must match completely even when they consist of stray bytes, which
        // become the same U+FFFD tokens on both sides.
        EXPECT_EQ(compare_texts(odd, odd).mistakes, 0) << odd;
    }
}

TEST(PrepareTest, BothTextsGetTypographicApostrophesAndNfc) {
    EXPECT_EQ(prepare_for_comparison("L'école d'été"), "L’école d’été");
    EXPECT_EQ(prepare_for_comparison("e\u0301te\u0301"), "\u00E9t\u00E9");
    // U+212B is canonically equivalent to U+00C5 and is therefore replaced. The ligature U+FB01
    // has only a compatibility mapping, which NFKC would expand to "fi".
    EXPECT_EQ(prepare_for_comparison("A\u030A \uFB01 \u212B"), "\u00C5 \uFB01 \u00C5"); // NFC, not NFKC
    EXPECT_EQ(prepare_for_comparison("  garde ses blancs\n"), "  garde ses blancs\n");
    EXPECT_EQ(prepare_for_comparison(""), "");
    // A leading byte-order mark goes, before NFC; one further in stays.
    EXPECT_EQ(prepare_for_comparison("\uFEFFL'e\u0301te\u0301"), "L’\u00E9t\u00E9");
    EXPECT_EQ(prepare_for_comparison("a\uFEFFb"), "a\uFEFFb");
    // Stray bytes read as U+FFFD; the rest is prepared all the same.
    EXPECT_EQ(prepare_for_comparison("\uFEFFa\xFF"
                                     "b'e\u0301"),
              "a\uFFFDb’\u00E9");
    EXPECT_EQ(prepare_for_comparison("\xC3"), "\uFFFD");
}

TEST(PrepareTest, StudentTextIsTrimmedWithTypographicApostrophes) {
    // Trimming affects the two ends only, where it also removes the no-break space; the line break
    // between the words stays.
    EXPECT_EQ(prepare_student_text("\n\n  L'école\nest fermée.\u00A0\n"), "L’école\nest fermée.");
    EXPECT_EQ(prepare_student_text(" \t\n"), "");
    // No normalisation here: the stored text keeps what the pupil typed.
    EXPECT_EQ(prepare_student_text("e\u0301"), "e\u0301");
}

// Runs the steps in order: the typed text goes through prepare_student_text, the reference goes in
// raw, and compare_for_correction must bring both to one form. The byte-order mark case gives 0
// mistakes of 4 here, whereas compare_texts alone counts 1 of 5. A really missing accent, "ete"
// for "été", still costs one.
TEST(CompareForCorrectionTest, TypingWhatIsOnThePageCostsNothing) {
    const struct {
        std::string ref;
        std::string typed;
        int mistakes;
        int total;
    } cases[] = {
        // The dictation file writes ASCII apostrophes and the pupil types them (was 1 error of 6).
        {"L'école est fermée.", "L'école est fermée.", 0, 6},
        {"L’école est fermée.", "L'école est fermée.", 0, 6},
        {"L'école est fermée.", "L’école est fermée.", 0, 6},
        // A dictation saved decomposed, typed precomposed (every accented word was wrong).
        {"L\u2019e\u0301te\u0301 a\u0300 la mer.", "L’été à la mer.", 0, 7},
        {"L’été à la mer.", "L’ete à la mer.", 1, 7},
        // A dictation file saved with a byte-order mark (Windows Notepad): the mark is not typed.
        {"\uFEFFLe chat dort.", "Le chat dort.", 0, 4},
    };
    for (const auto& c : cases) {
        const ComparisonResult r = compare_for_correction(c.ref, prepare_student_text(c.typed));
        EXPECT_EQ(r.mistakes, c.mistakes) << c.ref << " | " << c.typed;
        EXPECT_EQ(r.total_words, c.total) << c.ref;
        // The expected score is derived from the table's counts, not from the result's own, so a
        // wrong count cannot hide behind a matching score.
        EXPECT_EQ(r.score, score_from_counts(c.mistakes, c.total));
    }
}

} // namespace
} // namespace velora
