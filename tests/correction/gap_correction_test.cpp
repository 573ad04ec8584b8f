/*
 * Corrects fill-in-the-gap dictations with the real French dictionary and checks the outcome at
 * each stage: score, kind of error, text shown to the pupil, row stored in the database. A
 * bracketed text is parsed into a plain text and its gaps, correct_gaps scores one answer per gap,
 * in gap order, and its report is then what save_correction stores. The parsed dictation and the
 * language data are built once and shared read-only, while the storing test works on a database of
 * its own.
 */
#include "correction/gap_correction.h"
#include "correction/result_recording.h"
#include "store/database.h"
#include "store/results_store.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// Loaded on the first call and kept for the whole run, so the tests share one dictionary instead
// of reading it again.
const LanguageData& french() {
    static const LanguageData data = french_language_data(default_french_dictionary_path(), "fr");
    return data;
}

// Four gaps, the first with choices.
const GapDictation& dictation() {
    // The first choice in the brackets is the right answer: "saut" is expected and "seau" is an
    // error. Gaps are numbered from 0 in text order, so "Paul" is gap 3.
    static const GapDictation parsed =
        parse_gap_dictation("Le chien fait un [[saut|seau|sot]]. Les [[enfants]] jouent près de l’[[école]], "
                            "[[Paul]] aussi.");
    return parsed;
}

// wrong_gap indexes both the answers and the parsed gaps, so it must name the one answer that
// differs from the text.
struct ScoringCase {
    const char* name;
    std::vector<std::string> answers;
    ErrorCategory category; // of the one wrong gap
    int wrong_gap;
    int standard_score;
    int demi_fautes_score;
};

TEST(GapCorrection, OnlyTheGapsAreScoredEachWeighedByItsKindOfError) {
    // One wrong gap in four: 75 under the standard scheme; a demi-faute costs half (87.5, even: 88).
    const ScoringCase cases[] = {
        {"a homophone chosen", {"seau", "enfants", "école", "Paul"}, ErrorCategory::homophone, 0, 75, 75},
        {"an agreement", {"saut", "enfant", "école", "Paul"}, ErrorCategory::accord, 1, 75, 75},
        {"an accent", {"saut", "enfants", "ecole", "Paul"}, ErrorCategory::accent, 2, 75, 88},
        {"a capital", {"saut", "enfants", "école", "paul"}, ErrorCategory::majuscule, 3, 75, 88},
        {"a gap left empty", {"saut", "", "école", "Paul"}, ErrorCategory::omission, 1, 75, 75},
        {"any other misspelling", {"saut", "anfents", "école", "Paul"}, ErrorCategory::usage, 1, 75, 75},
    };
    for (const ScoringCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const MarkingScheme scheme : {MarkingScheme::standard, MarkingScheme::demi_fautes}) {
            const GapCorrection corrected = correct_gaps(dictation(), c.answers, scheme, french());
            const CorrectionReport& report = corrected.report;
            // Only the gaps count as words, however long the text around them is.
            EXPECT_EQ(report.comparison.total_words, 4);
            EXPECT_EQ(report.comparison.mistakes, 1);
            // Ends the test on a wrong count, because the next lines read errors[0].
            ASSERT_EQ(report.errors.size(), 1u);
            EXPECT_EQ(report.errors[0].category, c.category) << category_id(report.errors[0].category);
            EXPECT_EQ(report.errors[0].ref, dictation().gaps[static_cast<std::size_t>(c.wrong_gap)].answer);
            EXPECT_EQ(report.errors[0].typed, c.answers[static_cast<std::size_t>(c.wrong_gap)]);
            EXPECT_EQ(report.score, scheme == MarkingScheme::standard ? c.standard_score : c.demi_fautes_score);
            ASSERT_EQ(corrected.gaps.size(), 4u);
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(corrected.gaps[static_cast<std::size_t>(i)].right, i != c.wrong_gap) << "gap " << i;
            }
            // A wrong gap holds the index of its error in report.errors: with a single error that
            // is 0, whichever gap is wrong.
            EXPECT_EQ(corrected.gaps[static_cast<std::size_t>(c.wrong_gap)].error, 0);
            EXPECT_EQ(report.count_line, "1 erreur sur 4 mots à écrire");
        }
    }
}

TEST(GapCorrection, RightAnswersTrimmedAndWithStraightApostrophesScoreFull) {
    const GapDictation parsed = parse_gap_dictation("Il [[s’est]] levé ; [[l’enfant]] dort.");
    // The first answer has blanks around it and a straight apostrophe, the second is already as in
    // the text; both must match the typographic form in the brackets.
    const GapCorrection corrected = correct_gaps(parsed, {" s'est ", "l’enfant"}, MarkingScheme::standard, french());
    EXPECT_EQ(corrected.report.score, 100);
    EXPECT_TRUE(corrected.report.errors.empty());
    EXPECT_EQ(corrected.report.count_line, "0 erreur sur 2 mots à écrire");
    EXPECT_EQ(corrected.report.encouragement, "Bravo !");
}

// The pupil reads back the whole text: the given words as they are, each wrong answer with the
// right one beside it, an empty gap as the word left out.
TEST(GapCorrection, PiecesAreTheWholeTextWithEachAnswerInPlace) {
    const GapCorrection corrected =
        correct_gaps(dictation(), {"saut", "", "ecole", "Paul"}, MarkingScheme::standard, french());
    std::vector<std::tuple<CorrectionTag, std::string, std::string>> shown;
    std::string text;
    for (const TextPiece& piece : corrected.report.pieces) {
        shown.emplace_back(piece.tag, piece.text, piece.correction);
        text += piece.text;
    }
    // The word left out is shown as it should have been written, so the joined pieces differ from
    // the plain text at gap 2 alone: begin is its first byte and end the one just past it.
    EXPECT_EQ(text, dictation().text.substr(0, dictation().gaps[2].begin) + "ecole" +
                        dictation().text.substr(dictation().gaps[2].end));
    // A gap keeps a piece to itself even when its answer is right, so "saut" is not merged with
    // the given words on either side.
    const std::vector<std::tuple<CorrectionTag, std::string, std::string>> expected = {
        {CorrectionTag::equal, "Le chien fait un ", ""},
        {CorrectionTag::equal, "saut", ""},
        {CorrectionTag::equal, ". Les ", ""},
        {CorrectionTag::missing, "enfants", ""},
        {CorrectionTag::equal, " jouent près de l’", ""},
        {CorrectionTag::mistake, "ecole", "école"},
        {CorrectionTag::equal, ", ", ""},
        {CorrectionTag::equal, "Paul", ""},
        {CorrectionTag::equal, " aussi.", ""},
    };
    EXPECT_EQ(shown, expected);
    // Errors follow the text: the empty gap took index 0, so the accent is error 1.
    EXPECT_EQ(corrected.report.pieces[5].errors, std::vector<int>{1});
    // Given text and gaps alternate here, starting with given text, which puts the four gaps at
    // the odd positions.
    for (std::size_t i = 0; i < corrected.report.pieces.size(); ++i) {
        EXPECT_EQ(corrected.report.pieces[i].gap, i == 1 || i == 3 || i == 5 || i == 7) << "piece " << i;
    }
    // The kinds are not listed in text order: the accent comes first although the word left out
    // precedes it.
    EXPECT_EQ(corrected.report.category_line, "Accents : 1 · Mots oubliés : 1");
}

TEST(GapCorrection, StoredAsAResultOfModeGapsWithTheGapCountAsItsWords) {
    test::TempDir dir;
    const DatabaseFile db(dir / "Velora_Q.db");
    init_db(db);
    const std::vector<std::string> answers = {"seau", "enfants", "école", "Paul"};
    const GapCorrection corrected = correct_gaps(dictation(), answers, MarkingScheme::standard, french());
    CorrectedCopy copy{"Léa", "CE2", "Le saut", filled_gap_text(dictation(), answers), dictation().text};
    // Set before saving, as the mode is stored with the result and read back below by its id.
    copy.mode = std::string(RESULT_MODE_GAPS);
    const long long id = save_correction(db, copy, corrected.report, "PC-1");

    const std::vector<ResultRow> rows = query_results(db);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].total_words, 4);
    EXPECT_EQ(rows[0].mistakes, 1);
    EXPECT_EQ(rows[0].score, 75);
    EXPECT_EQ(rows[0].student_text, "Le chien fait un seau. Les enfants jouent près de l’école, Paul aussi.");
    EXPECT_EQ(result_mode(db, id), RESULT_MODE_GAPS);
    std::vector<ResultErrorRow> errors;
    // Goes through the errors of the whole database, which holds this one result.
    for_each_result_error(db, [&](const ResultErrorRow& row) { errors.push_back(row); });
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].error.category, "homophone");
    EXPECT_EQ(errors[0].error.ref, "saut");
    EXPECT_EQ(errors[0].error.typed, "seau");
}

} // namespace
} // namespace velora
