#pragma once

#include "base/result_clock.h"
#include "correction/correction_report.h"
#include "correction/review_dictation.h"
#include "store/database.h"
#include "store/review_errors.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace velora {

// The Leitner boxes of a pupil's words. A word missed goes to box 1 and is due the next day; right
// in a review it moves to the next box, due 3 days later in box 2, a week in box 3, a month in box
// 4, and out of the boxes when right again in box 4; missed again, in a review or in any
// dictation, it is back in box 1. Days are UTC calendar days, as the results' dates are stored.
inline constexpr int LAST_REVIEW_BOX = 4;

using ReviewDay = std::chrono::sys_days;

// The days until a word in `box` (1 to LAST_REVIEW_BOX) comes back: 1, 3, 7, 30.
int review_box_days(int box);

// The day of a stored result date ("2026-03-02T…"); nullopt when it does not read.
std::optional<ReviewDay> review_day_of(const std::string& result_date);
// Today as `clock` tells it (the system clock when empty).
ReviewDay review_today(const ResultClock& clock);

// A word in a box, and the day it is due.
struct WordBox {
    std::string word;
    int box = 1;
    ReviewDay due{};
    bool operator==(const WordBox&) const = default;
};

// The words of `errors` (reviewable_errors of `student`, the words as build_review_dictation keys
// them) still in a box, with the rows a review left: lowest box first, then the soonest due, then
// the word. Throws SQLite::Exception.
std::vector<WordBox> review_word_boxes(const DatabaseFile& database, const std::string& student,
                                       const std::vector<ReviewableError>& errors);
std::vector<WordBox> review_word_boxes(const DatabaseFile& database, const std::string& student);

// What « Ma révision » gives on `today`: the sentences of the words due then, and every word's box.
struct ReviewPlan {
    ReviewDictation dictation;     // of the words due; empty when none is
    std::vector<WordBox> reviewed; // the boxes of dictation.words, in their order
    std::vector<WordBox> boxes;    // every word still in a box
    // The soonest day a word comes back, when none is due today.
    std::optional<ReviewDay> next_due;
};

// Reads the pupil's errors (with `cls`, of that class's results only) and boxes; stores nothing.
// Throws SQLite::Exception.
ReviewPlan plan_review(const DatabaseFile& database, const std::string& student, ReviewDay today,
                       const std::optional<std::string>& cls = std::nullopt);

// A review's correction: each of `reviewed` that `report` counts an error on goes back to box 1,
// each other moves on a box (or out), as of `result_date` (the review result's stored date).
// Throws SQLite::Exception.
void record_review(const DatabaseFile& database, const std::string& student, const std::vector<std::string>& reviewed,
                   const CorrectionReport& report, const std::string& result_date);

// "12/03/2026".
std::string review_day_text(ReviewDay day);

} // namespace velora
