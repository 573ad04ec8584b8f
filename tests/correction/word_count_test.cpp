#include "correction/correction_report.h"
#include "correction/result_recording.h"
#include "correction/word_count.h"
#include "store/database.h"
#include "store/result_query.h"
#include "store/results_store.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace velora;

namespace {

const LanguageData& french() {
    static const LanguageData data = french_language_data(default_french_dictionary_path(), "fr");
    return data;
}

} // namespace

// A written word is one however its apostrophes and hyphens cut it into tokens; every other sign
// is a punctuation mark, a spaced apostrophe or hyphen included.
TEST(WordCountTest, CountsWrittenWordsAndPunctuationApart) {
    const struct {
        const char* text; // as loaded
        WordCount count;
    } cases[] = {
        {"Le chat dort.", {3, 1}},
        {"J’ai un chat.", {3, 1}},
        {"J'ai un chat.", {3, 1}}, // a keyboard's apostrophe
        {"Aujourd’hui, il viendra peut-être !", {4, 2}},
        {"Viendra-t-il demain ?", {2, 1}},
        {"Il dit : « Viens ! »", {3, 4}},
        {"l ’ école", {2, 1}},              // spaced: the apostrophe stands alone
        {"Un mot - puis un autre", {5, 1}}, // a spaced hyphen is a dash
        {"Trois points...", {2, 1}},        // "..." is one "…"
        {"Il hésite… puis part.", {4, 2}},
        {"- Bonjour, dit-elle.", {2, 3}}, // the dialogue's dash, a comma, a full stop
        {"La {clé|clef} du coffre.", {4, 1}},
        {"", {0, 0}},
        {"   \n ", {0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(count_dictation_words(c.text), c.count) << c.text;
    }
}

TEST(WordCountTest, NamesThePunctuationMarksApart) {
    EXPECT_EQ(errors_over_words(12, {30, 7}), "12 erreurs sur 30 mots et 7 signes de ponctuation");
    EXPECT_EQ(errors_over_words(1, {6, 1}), "1 erreur sur 6 mots et 1 signe de ponctuation");
    EXPECT_EQ(errors_over_words(0, {1, 0}), "0 erreur sur 1 mot");
}

// The pupil's header and the stored result read the same words, while the score keeps its
// denominator of tokens: "J’ai un chat." is 6 tokens, so one error still scores 83.
TEST(WordCountTest, TheCorrectionCountsTheDictationsWordsAndScoresOnItsTokens) {
    const CorrectionReport r = correct_dictation("J’ai un chat.", "Jai un chat.", MarkingScheme::standard, french());
    EXPECT_EQ(r.comparison.total_words, 6);
    EXPECT_EQ(r.score, 83);
    EXPECT_EQ(r.word_count, 3);
    EXPECT_EQ(r.mark_count, 1);
    EXPECT_EQ(r.count_line, "1 erreur sur 3 mots et 1 signe de ponctuation");

    const std::string dictation = "Ce matin, la petite Léa court vers l’école : elle est encore en retard ! "
                                  "Aujourd’hui, peut-être, elle arrivera à l’heure...";
    const CorrectionReport long_one = correct_dictation(
        dictation, "Ce matin la petite Léa court vers lécole elle est en retard", MarkingScheme::standard, french());
    EXPECT_EQ(long_one.word_count, count_dictation_words(dictation).words);
    EXPECT_EQ(long_one.mark_count, count_dictation_words(dictation).marks);
}

// A stored total is the score's token count: a result stored with its dictation gives that
// dictation's words; a total of another kind (the gaps of a dictation with gaps) and a result
// from before the text was stored keep their stored number, and an unknown one stays unknown.
TEST(WordCountTest, StoredResultsGiveTheirDictationsWordsWhereTheyCan) {
    test::TempDir dir;
    const DatabaseFile db(dir / "Velora_Q.db");
    init_db(db);
    const std::string dictation = "L’été, le chat dort sur le lit.";
    const CorrectionReport report =
        correct_dictation(dictation, "L’été, le chat dors sur le lit.", MarkingScheme::standard, french());
    const long long id =
        save_correction(db, {"Léa", "CM1", "Le chat", "L’été, le chat dors sur le lit.", dictation}, report, "PC-1");
    const std::optional<ResultDetail> stored = find_result(db, id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->row.total_words, 11); // as ever: the tokens the score was computed on
    EXPECT_EQ(stored_word_count(stored->row.total_words, stored->reference_text), report.word_count);
    EXPECT_EQ(report.word_count, 7);

    const struct {
        std::optional<std::int64_t> total;
        std::optional<std::string> text;
        std::optional<std::int64_t> words;
    } cases[] = {
        {11, dictation, 7},
        {3, dictation, 3},      // the gaps to write
        {11, std::nullopt, 11}, // an older result, without its text
        {std::nullopt, dictation, std::nullopt},
        {0, std::string(), 0},
    };
    StoredWordCounts counts;
    for (const auto& c : cases) {
        EXPECT_EQ(stored_word_count(c.total, c.text), c.words) << c.total.value_or(-1);
        EXPECT_EQ(counts.of(c.total, c.text), c.words) << c.total.value_or(-1);
    }
}
