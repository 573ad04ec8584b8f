/*
 * Checks what a teacher gets when one stored result is opened: the reference text, the marked copy
 * as the pupil saw it, the line saying how it was marked, and the errors counted by category. The
 * longest path runs a correction, saves it with save_correction, reads the row back with
 * find_result, rebuilds a report with stored_correction and compares that with the report first
 * made. The other tests fill a ResultDetail or a list of errors by hand and use no database.
 */
#include "correction/gap_correction.h"
#include "correction/result_recording.h"
#include "correction/rules_version.h"
#include "correction/shown_correction.h"
#include "store/database.h"
#include "support/temp_dir.h"
#include "teacher/result_detail.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

namespace velora {
namespace {

// Fills only the fields that reference_of reads in these tests, plus a pupil's text. The
// provenance keeps its defaults, so a detail made here carries no stored view of the correction
// until a test adds one.
ResultDetail detail_of(const char* cls, const char* dictation, std::optional<std::string> reference) {
    ResultDetail d;
    d.row.cls = cls;
    d.row.dictation = dictation;
    d.row.student_text = "Le loup cour.";
    d.reference_text = std::move(reference);
    return d;
}

TEST(ReferenceOfTest, StoredTextFirstThenTheDictationFileWhileItIsThere) {
    test::TempDir dir;
    // The class is the folder and the dictation's name plus ".txt" is the file. The spaces and the
    // line break around the sentence are there for the "file, trimmed" case, which expects neither
    // back.
    test::write_file(dir / "CE1" / "Le loup.txt", "  Le loup court.\n");
    // From CE1, "../secret" plus ".txt" leads to this file, which exists. The nullopt expected for
    // "climbing name" therefore comes from a refusal and not from a file that is missing.
    test::write_file(dir / "secret.txt", "hors du dossier");
    // Links a pupil could leave in the data folder: to a file outside it, and a linked class folder.
    std::filesystem::create_symlink(dir / "secret.txt", dir / "CE1" / "Lien.txt");
    std::filesystem::create_directories(dir / "ailleurs");
    // This has the name asked for in the "linked class folder" case, so following the CM2 link
    // would give "Texte d’ailleurs." instead of nullopt.
    test::write_file(dir / "ailleurs" / "Le loup.txt", "Texte d’ailleurs.");
    std::filesystem::create_directory_symlink(dir / "ailleurs", dir / "CM2");
    // The "stored" case names a dictation whose file also exists with other words, so it shows
    // which of the two wins. The later cases store no text and depend on the folder alone.
    const struct {
        const char* name;
        ResultDetail detail;
        std::optional<std::string> expected;
    } cases[] = {
        {"stored", detail_of("CE1", "Le loup", std::string("Autre texte.")), "Autre texte."},
        {"file, trimmed", detail_of("CE1", "Le loup", std::nullopt), "Le loup court."},
        {"file gone", detail_of("CE1", "Le renard", std::nullopt), std::nullopt},
        {"no class", detail_of("", "Le loup", std::nullopt), std::nullopt},
        {"climbing class", detail_of("..", "secret", std::nullopt), std::nullopt},
        {"climbing name", detail_of("CE1", "../secret", std::nullopt), std::nullopt},
        {"linked file", detail_of("CE1", "Lien", std::nullopt), std::nullopt},
        {"linked class folder", detail_of("CM2", "Le loup", std::nullopt), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reference_of(c.detail, dir.path()), c.expected) << c.name;
    }
}

// What the pupil's correction view draws from a report.
void expect_same_view(const CorrectionReport& shown, const CorrectionReport& seen, const std::string& name) {
    EXPECT_EQ(shown.score, seen.score) << name;
    EXPECT_EQ(shown.points, seen.points) << name;
    EXPECT_EQ(shown.count_line, seen.count_line) << name;
    EXPECT_EQ(shown.category_line, seen.category_line) << name;
    EXPECT_EQ(shown.encouragement, seen.encouragement) << name;
    EXPECT_EQ(shown.comparison.mistakes, seen.comparison.mistakes) << name;
    EXPECT_EQ(shown.comparison.total_words, seen.comparison.total_words) << name;
    // The loop below indexes both lists up to the size of seen, so a shorter list in shown would
    // be read past its end. A failed ASSERT leaves only this helper: the calling test goes on with
    // its next case.
    ASSERT_EQ(shown.errors.size(), seen.errors.size()) << name;
    for (std::size_t i = 0; i < seen.errors.size(); ++i) {
        EXPECT_EQ(shown.errors[i].category, seen.errors[i].category) << name << " error " << i;
        EXPECT_EQ(shown.errors[i].ref, seen.errors[i].ref) << name << " error " << i;
        EXPECT_EQ(shown.errors[i].typed, seen.errors[i].typed) << name << " error " << i;
        EXPECT_EQ(shown.errors[i].points, seen.errors[i].points) << name << " error " << i;
    }
    ASSERT_EQ(shown.pieces.size(), seen.pieces.size()) << name;
    for (std::size_t i = 0; i < seen.pieces.size(); ++i) {
        const TextPiece& a = shown.pieces[i];
        const TextPiece& b = seen.pieces[i];
        // The fields of a piece are compared in one expectation, so a failure names the piece by
        // its index and prints both texts, but does not say which field differs.
        EXPECT_TRUE(a.tag == b.tag && a.text == b.text && a.correction == b.correction &&
                    a.space_before == b.space_before && a.space_after == b.space_after && a.errors == b.errors &&
                    a.gap == b.gap)
            << name << " piece " << i << ": " << a.text << " / " << b.text;
    }
}

// A result is read again as the pupil saw it: neither another dictation text stored in its row nor
// another voice or marking scheme in use changes a word of it; a result with gaps shows its gaps.
TEST(StoredCorrectionTest, TheDetailIsThePupilsViewWhateverTheTextsAndSettingsBecome) {
    test::TempDir dir;
    const DatabaseFile db(dir / "Velora_Q.db");
    init_db(db);
    // Double brackets mark a gap and bars separate its choices, so this text has two gaps. The
    // answers of the last case follow the order of the gaps: "seau" is the wrong one, "enfants"
    // the only choice of the second.
    const GapDictation gaps = parse_gap_dictation("Le chien fait un [[saut|seau|sot]]. Les [[enfants]] jouent.");
    struct Case {
        const char* name;
        std::string reference;
        std::string typed;
        MarkingScheme scheme;
        std::vector<std::string> gap_answers; // none: a whole dictation
    };
    const Case cases[] = {
        {"a mistake and a missing mark",
         "Le chat dort sur le tapis.",
         "Le chat dors sur le tapis",
         MarkingScheme::standard,
         {}},
        {"glued words, accents, half faults",
         "L’école est fermée, à midi.",
         "Lécole est fermee a midi, lundi",
         MarkingScheme::demi_fautes,
         {}},
        {"no error", "Il pleut.", "Il pleut.", MarkingScheme::standard, {}},
        {"gaps, one wrong", gaps.text, "", MarkingScheme::standard, {"seau", "enfants"}},
    };
    for (const Case& c : cases) {
        CorrectionOptions options;
        options.marking_scheme = c.scheme;
        options.lang_code = "fr";
        CorrectedCopy copy{"Léa", "CM1", c.name, c.typed, c.reference};
        copy.voice = "fr";
        CorrectionReport seen;
        if (c.gap_answers.empty()) {
            seen = correct_dictation(c.reference, c.typed, options);
        } else {
            // A gap dictation has no typed text of its own: the text stored for the pupil is the
            // dictation with the answers put in its gaps, and the mode marks the row as one with
            // gaps. Without these two settings the row would be saved with an empty text, as a
            // whole dictation.
            seen = correct_gaps(gaps, c.gap_answers, options).report;
            copy.student_text = filled_gap_text(gaps, c.gap_answers);
            copy.mode = std::string(RESULT_MODE_GAPS);
        }
        const long long id = save_correction(db, copy, seen, "PC-01");
        {
            // The dictation edited since: a correction made again would differ.
            SQLite::Database d(db.path.string(), SQLite::OPEN_READWRITE);
            SQLite::Statement edit(d, "UPDATE results SET reference_text = 'Tout autre chose.' WHERE id = ?");
            // SQLiteCpp overloads bind on fixed-width integers. Where std::int64_t is long, a
            // plain long long matches none of them exactly and the call would be ambiguous, hence
            // the cast.
            edit.bind(1, static_cast<std::int64_t>(id));
            edit.exec();
        }
        const std::optional<ResultDetail> detail = find_result(db, id);
        ASSERT_TRUE(detail) << c.name;
        EXPECT_EQ(detail->provenance.voice, "fr") << c.name;
        EXPECT_EQ(detail->provenance.rules_version, CORRECTION_RULES_VERSION) << c.name;
        // Only the detail goes in, with no options and no gap dictation, so the marking scheme and
        // the gaps have to come back from what was saved with the row.
        const std::optional<CorrectionReport> shown = stored_correction(*detail);
        ASSERT_TRUE(shown) << c.name;
        expect_same_view(*shown, seen, c.name);
    }
}

// Rows of an older version, or edited by hand, show the pupil's text alone rather than a wrong view.
TEST(StoredCorrectionTest, WithoutAReadableStoredViewThereIsNone) {
    ResultDetail detail = detail_of("CE1", "Le loup", std::string("Le loup court."));
    // One error that fits the pupil's "cour" for "court", but no stored view beside it: errors
    // alone are not enough to rebuild the correction.
    detail.errors = {{0, "accord", "court", "cour", 1.0}};
    EXPECT_EQ(stored_correction(detail), std::nullopt) << "an older result";
    // The same two sentences as in the detail above, so the JSON and the row's single error belong
    // together. The "as stored" case proves that this pair reads; each later case then spoils
    // either the JSON or the errors, never both.
    const CorrectionReport seen = correct_dictation("Le loup court.", "Le loup cour.");
    const std::string json = shown_correction_json(seen);
    const struct {
        const char* name;
        std::string json;
        std::vector<ResultError> errors;
        bool readable;
    } cases[] = {
        {"as stored", json, detail.errors, true},
        {"not JSON", "{pieces", detail.errors, false},
        {"another form", "{\"form\":99,\"pieces\":[]}", detail.errors, false},
        {"a field of another type", "{\"form\":1,\"score\":\"x\",\"pieces\":[]}", detail.errors, false},
        {"its errors deleted", json, {}, false},
    };
    for (const auto& c : cases) {
        // The detail is shared by all the cases, so both fields are set again in each round and
        // nothing is left from the case before.
        detail.provenance.shown_correction = c.json;
        detail.errors = c.errors;
        EXPECT_EQ(stored_correction(detail).has_value(), c.readable) << c.name;
    }
}

// A missing voice or rules version is said to be unknown, while a missing scheme reads as one
// point per error. A scheme name that is not recognised, such as "barème-futur", is shown as it is
// stored.
TEST(ProvenanceLineTest, SaysWhatTheCorrectionWasMadeWithAndWhatIsUnknown) {
    const struct {
        std::optional<std::string> voice;
        std::optional<std::int64_t> rules;
        std::optional<std::string> scheme;
        const char* line;
    } cases[] = {
        {"fr-be", 3, "demi-fautes", "Voix : fr-be · Règles de correction : version 3 · Barème : Demi-fautes"},
        {std::nullopt, std::nullopt, std::nullopt,
         "Voix : inconnue · Règles de correction : inconnues · Barème : Une erreur = 1 point"},
        {"fr", 1, "barème-futur", "Voix : fr · Règles de correction : version 1 · Barème : barème-futur"},
    };
    for (const auto& c : cases) {
        ResultDetail detail;
        detail.provenance.voice = c.voice;
        detail.provenance.rules_version = c.rules;
        detail.marking_scheme = c.scheme;
        EXPECT_EQ(provenance_line(detail), c.line);
    }
}

TEST(CategoryCountTest, MostErrorsFirstThenTheCategoriesOrder) {
    const std::vector<ResultError> errors = {
        {0, "usage", "a", "b", 1},      {1, "accent", "é", "e", 1},   {2, "accent", "à", "a", 1},
        {3, "ponctuation", ".", "", 1}, {4, "inconnue", "x", "y", 1},
    };
    const auto counts = count_categories(errors);
    // Accents lead with 2. The other three are level at 1, and Ponctuation comes before
    // Orthographe although "usage" was met first, so ties do not follow the order of arrival. An
    // id without a label is shown as it is, at the end.
    EXPECT_EQ(categories_line(counts), "Accents : 2 · Ponctuation : 1 · Orthographe : 1 · inconnue : 1");
    std::vector<CategoryCount> total = counts;
    // Adding must sort again as well as sum: "usage" goes from 1 to 1 + 2 = 3 and passes "accent",
    // which stays at 2 and was in front before.
    add_category_counts(total, count_categories({{0, "usage", "a", "b", 1}, {1, "usage", "c", "d", 1}}));
    EXPECT_EQ(total.front().id, "usage");
    EXPECT_EQ(total.front().count, 3);
}

} // namespace
} // namespace velora
