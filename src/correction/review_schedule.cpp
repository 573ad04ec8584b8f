/*
 * Works out which of a pupil's missed words are due for review and moves them between boxes after
 * a corrected review. The word list is rebuilt from the recorded errors on each call, and a stored
 * row counts only if it is at least as recent as the word's latest miss. plan_review and
 * record_review both take their boxes from review_word_boxes, and only record_review writes. Words
 * are matched in the form prepare_for_comparison gives, so `reviewed` must hold words in that
 * form.
 */
#include "correction/review_schedule.h"

#include "correction/comparison.h"
#include "store/review_boxes.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>

namespace velora {

namespace {

std::string iso_day(ReviewDay day) {
    const std::chrono::year_month_day ymd{day};
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return buffer;
}

ReviewDay after(ReviewDay day, int days) {
    return day + std::chrono::days(days);
}

} // namespace

// Box 4 falls to the default, and so would a number outside 1 to 4.
int review_box_days(int box) {
    switch (box) {
    case 1:
        return 1;
    case 2:
        return 3;
    case 3:
        return 7;
    default:
        return 30;
    }
}

std::optional<ReviewDay> review_day_of(const std::string& result_date) {
    int y = 0;
    unsigned m = 0;
    unsigned d = 0;
    // The field widths stop the reading after the day, so a time that follows is ignored. The
    // length test refuses unpadded dates such as "2026-3-2", which sscanf alone would accept.
    if (result_date.size() < 10 || std::sscanf(result_date.c_str(), "%4d-%2u-%2u", &y, &m, &d) != 3) {
        return std::nullopt;
    }
    const std::chrono::year_month_day ymd{std::chrono::year(y), std::chrono::month(m), std::chrono::day(d)};
    // Three numbers can still name no real day, such as 2026-02-30.
    if (!ymd.ok()) {
        return std::nullopt;
    }
    return ReviewDay(ymd);
}

ReviewDay review_today(const ResultClock& clock) {
    return std::chrono::floor<std::chrono::days>(clock ? clock() : std::chrono::system_clock::now());
}

std::vector<WordBox> review_word_boxes(const DatabaseFile& database, const std::string& student,
                                       const std::vector<ReviewableError>& errors) {
    // The latest miss of each word: a miss after a review's row puts the word back in box 1.
    std::map<std::string, std::string> latest_miss;
    for (const ReviewableError& error : errors) {
        std::string& latest = latest_miss[prepare_for_comparison(error.ref)];
        // A new entry starts empty and sorts before any date; year-first dates compare as text in
        // time order.
        latest = std::max(latest, error.date);
    }
    const std::map<std::string, StoredWordBox> stored = load_word_boxes(database, student);
    std::vector<WordBox> out;
    for (const auto& [word, missed_at] : latest_miss) {
        const auto row = stored.find(word);
        // A tie goes to the row, since record_review stamps its rows with the review result's own
        // date.
        if (row != stored.end() && row->second.updated_at >= missed_at) {
            const std::optional<ReviewDay> due = review_day_of(row->second.due);
            // A row with box 0 fails this test, and the continue below keeps the word from falling
            // back to box 1.
            if (row->second.box >= 1 && row->second.box <= LAST_REVIEW_BOX && due) {
                out.push_back({word, row->second.box, *due});
            }
            continue; // out of the boxes
        }
        if (const std::optional<ReviewDay> day = review_day_of(missed_at)) {
            // Missed on 2026-03-02 with no newer row: box 1, due 2026-03-03.
            out.push_back({word, 1, after(*day, review_box_days(1))});
        }
    }
    std::sort(out.begin(), out.end(), [](const WordBox& a, const WordBox& b) {
        return std::tie(a.box, a.due, a.word) < std::tie(b.box, b.due, b.word);
    });
    return out;
}

std::vector<WordBox> review_word_boxes(const DatabaseFile& database, const std::string& student) {
    return review_word_boxes(database, student, reviewable_errors(database, student));
}

ReviewPlan plan_review(const DatabaseFile& database, const std::string& student, ReviewDay today,
                       const std::optional<std::string>& cls) {
    const std::vector<ReviewableError> errors = reviewable_errors(database, student, cls);
    ReviewPlan plan;
    plan.boxes = review_word_boxes(database, student, errors);
    std::map<std::string, WordBox> due;
    for (const WordBox& box : plan.boxes) {
        // An overdue word stays due until a review or a new miss moves it.
        if (box.due <= today) {
            due.emplace(box.word, box);
        } else if (!plan.next_due || box.due < *plan.next_due) {
            plan.next_due = box.due;
        }
    }
    std::vector<ReviewableError> due_errors;
    std::copy_if(errors.begin(), errors.end(), std::back_inserter(due_errors),
                 [&](const ReviewableError& e) { return due.count(prepare_for_comparison(e.ref)) > 0; });
    plan.dictation = build_review_dictation(due_errors);
    for (const std::string& word : plan.dictation.words) {
        // at() throws if the dictation names a word under another key than the one used in `due`.
        plan.reviewed.push_back(due.at(word));
    }
    if (!plan.dictation.empty()) {
        // When words are due but no dictation came of them, next_due keeps the soonest later day.
        plan.next_due.reset();
    }
    return plan;
}

void record_review(const DatabaseFile& database, const std::string& student, const std::vector<std::string>& reviewed,
                   const CorrectionReport& report, const std::string& result_date) {
    const std::optional<ReviewDay> today = review_day_of(result_date);
    if (!today || reviewed.empty()) {
        return;
    }
    std::set<std::string> missed;
    for (const ReportedError& error : report.errors) {
        // An error without a reference word cannot be matched to a reviewed one.
        if (!error.ref.empty()) {
            missed.insert(prepare_for_comparison(error.ref));
        }
    }
    const std::map<std::string, WordBox> boxes = [&] {
        std::map<std::string, WordBox> by_word;
        for (const WordBox& box : review_word_boxes(database, student)) {
            by_word.emplace(box.word, box);
        }
        return by_word;
    }();
    std::vector<StoredWordBox> rows;
    for (const std::string& word : reviewed) {
        const auto it = boxes.find(word);
        // A reviewed word found in no box counts as box 1, so a right answer takes it to box 2.
        const int box = it != boxes.end() ? it->second.box : 1;
        if (missed.count(word) > 0) {
            rows.push_back({word, 1, iso_day(after(*today, review_box_days(1))), result_date});
        } else if (box >= LAST_REVIEW_BOX) {
            // Box 0 marks the word as out, until a miss dated after result_date.
            rows.push_back({word, 0, "", result_date});
        } else {
            // Right in box 2 on 2026-03-02: box 3, due 2026-03-09.
            rows.push_back({word, box + 1, iso_day(after(*today, review_box_days(box + 1))), result_date});
        }
    }
    store_word_boxes(database, student, rows);
}

std::string review_day_text(ReviewDay day) {
    const std::chrono::year_month_day ymd{day};
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02u/%02u/%04d", static_cast<unsigned>(ymd.day()),
                  static_cast<unsigned>(ymd.month()), static_cast<int>(ymd.year()));
    return buffer;
}

} // namespace velora
