// The Leitner boxes of « Ma révision » on a real database, with results stored through the
// correction as the window stores them and an injected clock for the days.
#include "correction/result_recording.h"
#include "correction/review_schedule.h"
#include "store/database.h"
#include "store/results_store.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

using namespace std::chrono;

constexpr const char* LOUP = "Le loup court dans la forêt. Les enfants ont peur.";

// Day n of the tests, at ten in the morning (UTC).
system_clock::time_point at_day(int n) {
    return sys_days(year(2026) / September / 1) + days(n) + hours(10);
}
ReviewDay day(int n) {
    return sys_days(year(2026) / September / 1) + days(n);
}

class ReviewScheduleTest : public ::testing::Test {
protected:
    void SetUp() override { init_db(db); }

    // Léa's copy of `reference` on day `n`, corrected and stored; a review moves the boxes of
    // the words it reviewed.
    void correct(int n, const std::string& reference, const std::string& typed,
                 std::vector<std::string> reviewed = {}) {
        CorrectedCopy copy{"Léa", "CM1", reviewed.empty() ? "Le loup" : "Ma révision", typed, reference};
        copy.mode = std::string(reviewed.empty() ? RESULT_MODE_DICTATION : RESULT_MODE_REVIEW);
        copy.reviewed_words = std::move(reviewed);
        save_correction(db, copy, correct_dictation(reference, typed), "PC-1", [n] { return at_day(n); });
    }
    // Léa's review on day n, as planned then, typed right or with `typed` in place of it.
    ReviewPlan review(int n, const std::string& typed = "") {
        ReviewPlan plan = plan_review(db, "Léa", day(n));
        if (!plan.dictation.empty()) {
            correct(n, plan.dictation.text, typed.empty() ? plan.dictation.text : typed, plan.dictation.words);
        }
        return plan;
    }

    test::TempDir dir;
    DatabaseFile db{dir / "Velora_Q.db"};
};

TEST(ReviewBoxDays, OneThreeSevenThirty) {
    EXPECT_EQ(review_box_days(1), 1);
    EXPECT_EQ(review_box_days(2), 3);
    EXPECT_EQ(review_box_days(3), 7);
    EXPECT_EQ(review_box_days(4), 30);
}

// A word missed on day 0 comes back on day 1; right each time it comes back, it moves to box 2
// (back on day 4), box 3 (day 11), box 4 (day 41), then out of the boxes.
TEST_F(ReviewScheduleTest, AWordRightAtEachReviewMovesOnUntilItIsOut) {
    correct(0, LOUP, "Le loup court dans la foret. Les enfants ont peur.");
    struct Step {
        int day;
        bool due;           // « forêt » is in the review that day
        int box;            // its box before the review
        ReviewDay next_due; // once reviewed (or, when not due, the day it comes back)
        int box_after;      // 0: out of the boxes
    };
    const std::vector<Step> steps = {
        {0, false, 1, day(1), 1},   {1, true, 1, day(4), 2},   {3, false, 2, day(4), 2},   {4, true, 2, day(11), 3},
        {10, false, 3, day(11), 3}, {11, true, 3, day(41), 4}, {40, false, 4, day(41), 4}, {41, true, 4, {}, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE("day " + std::to_string(s.day));
        const ReviewPlan plan = plan_review(db, "Léa", day(s.day));
        ASSERT_EQ(plan.boxes.size(), 1u);
        EXPECT_EQ(plan.boxes[0].box, s.box);
        if (!s.due) {
            EXPECT_TRUE(plan.dictation.empty());
            EXPECT_EQ(plan.next_due, s.next_due);
            continue;
        }
        EXPECT_EQ(plan.dictation.words, (std::vector<std::string>{"forêt"}));
        EXPECT_EQ(plan.dictation.sentences, (std::vector<std::string>{"Le loup court dans la forêt."}));
        ASSERT_EQ(plan.reviewed.size(), 1u);
        EXPECT_EQ(plan.reviewed[0].box, s.box);
        EXPECT_FALSE(plan.next_due.has_value());
        review(s.day);
        const std::vector<WordBox> after = review_word_boxes(db, "Léa");
        if (s.box_after == 0) {
            EXPECT_TRUE(after.empty());
        } else {
            EXPECT_EQ(after, (std::vector<WordBox>{{"forêt", s.box_after, s.next_due}}));
        }
    }
    // Out for good: not due on any later day, with nothing to come back.
    const ReviewPlan later = plan_review(db, "Léa", day(400));
    EXPECT_TRUE(later.dictation.empty());
    EXPECT_TRUE(later.boxes.empty());
    EXPECT_FALSE(later.next_due.has_value());
}

// Missed again, in a review or in any dictation (also once out of the boxes): box 1, the next day.
TEST_F(ReviewScheduleTest, AWordMissedAgainGoesBackToBoxOne) {
    correct(0, LOUP, "Le loup court dans la foret. Les enfants on peur.");
    review(1); // both right: box 2, due day 4
    EXPECT_EQ(review_word_boxes(db, "Léa"), (std::vector<WordBox>{{"forêt", 2, day(4)}, {"ont", 2, day(4)}}));

    // Missed in the review of day 4: « ont » back to box 1, « forêt » on to box 3.
    review(4, "Le loup court dans la forêt. Les enfants on peur.");
    EXPECT_EQ(review_word_boxes(db, "Léa"), (std::vector<WordBox>{{"ont", 1, day(5)}, {"forêt", 3, day(11)}}));

    // Missed in an ordinary dictation on day 6: « forêt » back to box 1, due day 7.
    correct(6, LOUP, "Le loup court dans la foret. Les enfants ont peur.");
    EXPECT_EQ(review_word_boxes(db, "Léa"), (std::vector<WordBox>{{"ont", 1, day(5)}, {"forêt", 1, day(7)}}));
    // On day 6 only « ont » is due.
    EXPECT_EQ(plan_review(db, "Léa", day(6)).dictation.words, (std::vector<std::string>{"ont"}));
    EXPECT_EQ(plan_review(db, "Léa", day(7)).dictation.words, (std::vector<std::string>{"forêt", "ont"}));
}

// A history without an error worth reviewing (punctuation, a capital, a word left out, all right):
// no box and nothing due, whatever the day; and a name with no result at all.
TEST_F(ReviewScheduleTest, AHistoryWithoutReviewableErrorsHasNothingToReview) {
    correct(0, LOUP, "le loup court dans la forêt Les enfants ont peur.");
    correct(1, LOUP, "Le loup court dans la forêt. Les enfants peur.");
    correct(2, LOUP, LOUP);
    for (const std::string name : {"Léa", "Hugo"}) {
        const ReviewPlan plan = plan_review(db, name, day(30));
        EXPECT_TRUE(plan.dictation.empty()) << name;
        EXPECT_TRUE(plan.boxes.empty()) << name;
        EXPECT_FALSE(plan.next_due.has_value()) << name;
    }
}

// Each pupil has their own boxes; the name is matched without its case and accents.
TEST_F(ReviewScheduleTest, BoxesArePerPupil) {
    correct(0, LOUP, "Le loup court dans la foret. Les enfants ont peur.");
    save_correction(db, {"Hugo", "CM1", "Le loup", "Le loup court dans la foret. Les enfants ont peur.", LOUP},
                    correct_dictation(LOUP, "Le loup court dans la foret. Les enfants ont peur."), "PC-1",
                    [] { return at_day(0); });
    review(1);
    EXPECT_EQ(review_word_boxes(db, "LEA"), (std::vector<WordBox>{{"forêt", 2, day(4)}}));
    EXPECT_EQ(review_word_boxes(db, "hugo"), (std::vector<WordBox>{{"forêt", 1, day(1)}}));
}

TEST(ReviewDayOf, ReadsTheStoredDateFormOnly) {
    EXPECT_EQ(review_day_of("2026-09-03T23:59:59.5+00:00"), day(2));
    EXPECT_EQ(review_day_of("2026-09-03"), day(2));
    for (const std::string bad : {"", "2026-02-30", "03/09/2026", "2026-9"}) {
        EXPECT_FALSE(review_day_of(bad).has_value()) << bad;
    }
    EXPECT_EQ(review_day_text(day(2)), "03/09/2026");
}

} // namespace
} // namespace velora
