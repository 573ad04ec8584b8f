/*
 * Checks the [[...]] gap markup in both directions and the uses made of it. Parsing turns marked
 * text into plain text plus gaps, each with its answer, its byte range in that plain text and the
 * spellings to choose from. Writing builds markup that must parse back to the same answer. The
 * remaining tests take a parsed dictation and fill in a pupil's answers, shuffle the choices by
 * seed, or read a marked file from a temporary folder through the catalogue.
 */
#include "dictation/catalogue.h"
#include "dictation/gap_text.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace velora {
namespace {

// A gap as the table writes it: the answer, where it stands in the text, and the choices.
struct Gap {
    std::string answer;
    // Byte offset in the text once the markup is gone, not in the marked source: in "Été été." the
    // second word starts at 6, since each accented letter takes two bytes.
    std::size_t begin;
    // Empty means a word to write. The default lets table rows leave it out, and a gap with one
    // spelling left, such as [[ver|]], is expected to have none.
    std::vector<std::string> choices = {};
};

struct MarkupCase {
    const char* name;
    std::string marked;
    std::string text;
    std::vector<Gap> gaps;
};

// Malformed markup is not an error: an unclosed, blank or line-crossing gap is expected back
// character for character, with no gap recorded.
TEST(GapMarkup, ResolvesGapsChoicesAndLiteralBrackets) {
    const MarkupCase cases[] = {
        {"no markup", "Le chat dort.", "Le chat dort.", {}},
        {"a gap", "Le [[saut]] est haut.", "Le saut est haut.", {{"saut", 3}}},
        {"choices, the first right",
         "Il porte un [[seau|saut|sot]].",
         "Il porte un seau.",
         {{"seau", 12, {"seau", "saut", "sot"}}}},
        {"two gaps in a sentence",
         "[[Les]] enfants [[jouent|jouant]] dehors.",
         "Les enfants jouent dehors.",
         {{"Les", 0}, {"jouent", 12, {"jouent", "jouant"}}}},
        {"a gap at the end before a mark", "Il est [[là]] !", "Il est là !", {{"là", 7}}},
        {"glued to the mark", "Vois-tu [[ces]]?", "Vois-tu ces?", {{"ces", 8}}},
        {"accents count in bytes", "Été [[été]].", "Été été.", {{"été", 6}}},
        {"choices trimmed, empty and repeated ones left out",
         "Un [[ ver | vert || ver ]].",
         "Un ver.",
         {{"ver", 3, {"ver", "vert"}}}},
        {"a single choice is a word to write", "Un [[ver|]].", "Un ver.", {{"ver", 3}}},
        {"a literal [[ written \\[[", "Écris \\[[ et [[ça]].", "Écris [[ et ça.", {{"ça", 13}}},
        {"unclosed stays as written", "Le [[saut est haut.", "Le [[saut est haut.", {}},
        {"empty stays as written", "Le [[ ]] saut.", "Le [[ ]] saut.", {}},
        {"closed on another line stays as written", "Le [[saut\n]] haut.", "Le [[saut\n]] haut.", {}},
        {"a multi-word answer", "Elle [[s’est levée]] tôt.", "Elle s’est levée tôt.", {{"s’est levée", 5}}},
    };
    for (const MarkupCase& c : cases) {
        SCOPED_TRACE(c.name);
        const GapDictation parsed = parse_gap_dictation(c.marked);
        EXPECT_EQ(parsed.text, c.text);
        // Stops this test when the counts differ, because the loop below indexes parsed.gaps by
        // the positions of c.gaps.
        ASSERT_EQ(parsed.gaps.size(), c.gaps.size());
        EXPECT_EQ(parsed.has_gaps(), !c.gaps.empty());
        for (std::size_t i = 0; i < c.gaps.size(); ++i) {
            const DictationGap& got = parsed.gaps[i];
            EXPECT_EQ(got.answer, c.gaps[i].answer);
            EXPECT_EQ(got.begin, c.gaps[i].begin);
            // The end is one past the last byte: "seau" at 12 ends at 16, so end - begin is the
            // answer's length in bytes.
            EXPECT_EQ(got.end, c.gaps[i].begin + c.gaps[i].answer.size());
            EXPECT_EQ(parsed.text.substr(got.begin, got.end - got.begin), got.answer) << "the answer stands there";
            EXPECT_EQ(got.choices, c.gaps[i].choices);
        }
    }
}

// What the editor writes reads back as the gap it meant.
TEST(GapMarkup, WrittenGapsReadBackWithTheirAnswerFirst) {
    const struct {
        const char* name;
        std::string answer;
        std::vector<std::string> others;
        std::string markup;
    } cases[] = {
        {"a word to write", "saut", {}, "[[saut]]"},
        {"with choices", "saut", {"seau", "sot"}, "[[saut|seau|sot]]"},
        {"repeats and blanks left out", "été", {"", "été", "était", "était"}, "[[été|était]]"},
    };
    // In the last case the blank goes, "été" goes because the answer already stands first, and the
    // second "était" goes as a repeat, which leaves [[été|était]].
    for (const auto& c : cases) {
        EXPECT_EQ(gap_markup(c.answer, c.others), c.markup) << c.name;
        const GapDictation read = parse_gap_dictation("Le " + c.markup + ".");
        ASSERT_EQ(read.gaps.size(), 1u) << c.name;
        EXPECT_EQ(read.gaps[0].answer, c.answer) << c.name;
        EXPECT_EQ(read.text, "Le " + c.answer + ".") << c.name;
    }
}

TEST(GapMarkup, FilledTextPutsTheStudentsAnswersInPlace) {
    const GapDictation parsed = parse_gap_dictation("[[Les]] enfants [[jouent|jouant]] dehors.");
    // Answers match gaps by position. The blanks around " jouant " are trimmed, but the small
    // letter of "les" stays as the pupil typed it.
    EXPECT_EQ(filled_gap_text(parsed, {"les", " jouant "}), "les enfants jouant dehors.");
    // One answer for two gaps: the second gap becomes empty and the spaces on both sides of it
    // remain, hence the double space.
    EXPECT_EQ(filled_gap_text(parsed, {"Les"}), "Les enfants  dehors.") << "an answer not given is left empty";
    EXPECT_EQ(filled_gap_text(parse_gap_dictation("Sans trou."), {}), "Sans trou.");
}

TEST(GapMarkup, ShuffledChoicesAreTheSameSpellingsInAStableOrder) {
    const GapDictation parsed = parse_gap_dictation("Il porte un [[seau|saut|sot|sceau]].");
    const DictationGap& gap = parsed.gaps.front();
    // Set once some seed puts another spelling than the answer in front. A single seed may well
    // show the answer first, so the check is made over all twenty.
    bool right_not_first = false;
    for (std::uint32_t seed = 0; seed < 20; ++seed) {
        std::vector<std::string> shown = shuffled_choices(gap, seed);
        EXPECT_EQ(shown, shuffled_choices(gap, seed)) << "the same seed, the same order";
        right_not_first = right_not_first || shown.front() != gap.answer;
        // Sorting both lists compares their contents without the order, so a choice lost, added or
        // doubled by the shuffle would show.
        std::sort(shown.begin(), shown.end());
        std::vector<std::string> all = gap.choices;
        std::sort(all.begin(), all.end());
        EXPECT_EQ(shown, all);
    }
    EXPECT_TRUE(right_not_first) << "the right spelling is not always shown first";
}

// The catalogue hands the reading whole sentences, the answers in their place, and the gaps aside.
TEST(GapMarkup, ADictationFileWithGapsReadsAsItsWholeText) {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "CE2");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before it is read. The folder must exist already, as an ofstream creates none.
    std::ofstream(dir / "CE2" / "Le saut.txt") << "Le chien fait un [[saut|seau|sot]]. Il [[est]] content !\n";
    const LoadedDictation loaded = read_dictation(dir.path(), "CE2", "Le saut.txt");
    ASSERT_TRUE(loaded.ok) << loaded.error;
    EXPECT_EQ(loaded.text, "Le chien fait un saut. Il est content !");
    // Sentences are cut from the text without markup, and the "!" written apart stays with its
    // sentence.
    EXPECT_EQ(loaded.sentences, (std::vector<std::string>{"Le chien fait un saut.", "Il est content !"}));
    ASSERT_EQ(loaded.gaps.size(), 2u);
    EXPECT_EQ(loaded.gaps[1].answer, "est");
    EXPECT_EQ(read_dictation_file(dir / "CE2" / "Le saut.txt"), loaded.text);
}

} // namespace
} // namespace velora
