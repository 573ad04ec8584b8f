/*
 * Checks how a pupil's stored errors become a review dictation. reviewable_errors picks from the
 * database the errors of one pupil that are worth reviewing, newest first, and
 * build_review_dictation turns them into sentences taken from the dictations where the words were
 * missed. The first tests go through a real temporary database, which init_db must prepare before
 * a result is saved; the last ones build the errors by hand and need none.
 */
#include "correction/review_dictation.h"
#include "store/database.h"
#include "store/results_store.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

ResultMarking marking(std::vector<ResultError> errors) {
    return ResultMarking{"standard", std::move(errors)};
}

// "ont" stands in both texts, in a different sentence each time, so one missed word can bring two
// sentences into a review.
constexpr const char* LOUP = "Le loup court dans la forêt. Les enfants ont peur. Il fait nuit.";
constexpr const char* ETE = "L’été est chaud. Les enfants jouent. Ils ont soif.";

TEST(ReviewDictation, MadeOfTheSentencesWhereTheStudentMissedWordsWorthReviewing) {
    test::TempDir dir;
    const DatabaseFile db(dir / "Velora_Q.db");
    init_db(db);
    save_result(db, "Léa", "CM1", "Le loup", 70, 14, 3, "…", {},
                marking({{0, "accent", "forêt", "foret", 1.0},
                         {1, "ponctuation", ".", "", 1.0},
                         {2, "homophone", "ont", "on", 1.0}}),
                "", LOUP);
    save_result(db, "Hugo", "CM1", "Le loup", 90, 14, 1, "…", {}, marking({{0, "usage", "nuit", "nui", 1.0}}), "",
                LOUP);
    // Saved without its reference text, so there is no sentence to take "sont" from.
    save_result(db, "Léa", "CM1", "Sans texte", 90, 10, 1, "…", {}, marking({{0, "accord", "sont", "son", 1.0}}));
    // The name differs in case, accent and a trailing blank, yet this must count as Léa's result.
    save_result(db, "LEA ", "CM1", "L’été", 80, 12, 2, "…", {},
                marking({{0, "accord", "jouent", "joue", 1.0},
                         {1, "homophone", "ont", "on", 1.0},
                         {2, "omission", "soif", "", 1.0}}),
                "", ETE);
    // Her second try at it: the homophone she did not find is her first try's again.
    ResultMarking second = marking({{0, "homophone", "ont", "on", 1.0}});
    second.attempt = 2;
    save_result(db, "Léa", "CM1", "L’été", 90, 12, 1, "…", {}, second, "", ETE);

    const std::vector<ReviewableError> errors = reviewable_errors(db, "lea");
    // The four are "forêt" and "ont" from the first text, "jouent" and "ont" from the second.
    ASSERT_EQ(errors.size(), 4u) << "Léa's accent, agreement and homophones; not punctuation, omissions, "
                                    "Hugo's, a result without its text, or a second try's";
    EXPECT_EQ(errors[0].ref, "jouent") << "newest first";

    // "jouent", "ont" and "forêt" each bring a sentence, "ont" from the newer text. Its older
    // sentence, "Les enfants ont peur.", is then added as the fourth, and with no other left the
    // review stays short of five.
    const ReviewDictation review = build_review_dictation(errors);
    // One sentence per word, then more with the same words to reach five, as far as there are.
    EXPECT_EQ(review.sentences, (std::vector<std::string>{"Les enfants jouent.", "Ils ont soif.",
                                                          "Le loup court dans la forêt.", "Les enfants ont peur."}));
    // "ont" was missed in two dictations but is listed once.
    EXPECT_EQ(review.words, (std::vector<std::string>{"jouent", "ont", "forêt"}));
    EXPECT_EQ(review.text, "Les enfants jouent.\nIls ont soif.\nLe loup court dans la forêt.\nLes enfants ont peur.");
}

TEST(ReviewDictation, AStudentWithNothingToReviewGetsAnEmptyOne) {
    test::TempDir dir;
    const DatabaseFile db(dir / "Velora_Q.db");
    init_db(db);
    save_result(db, "Léa", "CM1", "Le loup", 90, 14, 1, "…", {}, marking({{0, "ponctuation", ".", "", 1.0}}), "", LOUP);
    EXPECT_TRUE(build_review_dictation(reviewable_errors(db, "Léa")).empty());
    EXPECT_TRUE(build_review_dictation(reviewable_errors(db, "Chloé")).empty());
    // A blank name matches nobody, rather than everybody.
    EXPECT_TRUE(reviewable_errors(db, "  ").empty());
}

// Two words missed in one sentence: the sentence once, both words reviewed (their boxes move).
TEST(ReviewDictation, TwoWordsOfOneSentenceAreBothReviewed) {
    const std::string text = "Les élèves retrouvent leurs copains. Il pleut.";
    const std::vector<ReviewableError> errors = {{2, "", "accent", "élèves", text}, {2, "", "accord", "leurs", text}};
    const ReviewDictation review = build_review_dictation(errors);
    // "Il pleut." stays out although there is room for it, as it holds no missed word.
    EXPECT_EQ(review.sentences, (std::vector<std::string>{"Les élèves retrouvent leurs copains."}));
    EXPECT_EQ(review.words, (std::vector<std::string>{"élèves", "leurs"}));
}

TEST(ReviewDictation, AtMostTenSentences) {
    std::string text;
    std::vector<ReviewableError> errors;
    for (int i = 0; i < 15; ++i) {
        const std::string word = "mot" + std::to_string(i);
        text += "Voici le " + word + ". ";
        errors.push_back({1, "", "usage", word, ""});
    }
    // Done in a second pass because the text is complete only once the first loop has ended, and
    // each error needs all of it.
    for (ReviewableError& e : errors) {
        e.reference_text = text;
    }
    const ReviewDictation review = build_review_dictation(errors);
    // Fifteen different words would bring fifteen sentences, so the limit does cut here, and it
    // keeps those of the first errors given.
    EXPECT_EQ(review.sentences.size(), MAX_REVIEW_SENTENCES);
    EXPECT_EQ(review.sentences.front(), "Voici le mot0.");
}

} // namespace
} // namespace velora
