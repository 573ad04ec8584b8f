/*
 * Stores corrected copies and fills in word counts absent from stored results. A save writes the
 * result before touching the review boxes, so trouble with the boxes cannot cost the pupil the
 * result. The fill works in two stages, first reading and counting, then updating in one
 * transaction, which keeps the counting outside the write lock.
 */
#include "correction/result_recording.h"

#include "correction/review_schedule.h"
#include "correction/rules_version.h"
#include "correction/shown_correction.h"
#include "correction/word_count.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <iostream>
#include <stdexcept>

namespace velora {

long long save_correction(const DatabaseFile& database, const CorrectedCopy& copy, const CorrectionReport& report,
                          const std::string& poste, const ResultClock& clock) {
    if (!report.refusal.empty()) {
        throw std::invalid_argument(report.refusal); // no score to store
    }
    const ComparisonResult& counts = report.comparison;
    ResultMarking marking = result_marking(report);
    marking.mode = copy.mode;
    ResultProvenance& made = marking.provenance;
    // With no voice in the copy, whatever result_marking put there stays.
    if (!copy.voice.empty()) {
        made.voice = copy.voice;
    }
    made.rules_version = CORRECTION_RULES_VERSION;
    marking.attempt = copy.attempt;
    // The link to a first try is kept only from the second attempt on; a uid given with attempt 1
    // is ignored.
    if (copy.attempt > 1 && !copy.first_uid.empty()) {
        made.first_uid = copy.first_uid;
    }
    made.shown_correction = shown_correction_json(report);
    marking.word_count = report.word_count;
    // One moment for the result and for the boxes it moves.
    const auto now = clock ? clock() : std::chrono::system_clock::now();
    // The lambda hands back the moment already taken, so the caller's clock is read once. An empty
    // reference is passed as no value, not as an empty text.
    const long long id = save_result(
        database, copy.student, copy.cls, copy.dictation, report.score, counts.total_words, counts.mistakes,
        copy.student_text, [now] { return now; }, marking, poste,
        copy.reference.empty() ? std::nullopt : std::optional<std::string>(copy.reference));
    if (!copy.reviewed_words.empty()) {
        // The result is already stored here: an exception let out would tell the caller that
        // nothing was.
        try {
            record_review(database, copy.student, copy.reviewed_words, report, format_result_date(now));
        } catch (const std::exception& e) {
            std::cerr << "[RÉVISION] boîtes non mises à jour : " << e.what() << '\n';
        }
    }
    return id;
}

void fill_result_word_counts(const DatabaseFile& database) {
    SQLite::Database db = open_database(database);
    std::vector<std::pair<long long, std::int64_t>> counted;
    StoredWordCounts words;
    SQLite::Statement missing(db, "SELECT id, total_words, reference_text FROM results "
                                  "WHERE word_count IS NULL AND reference_text IS NOT NULL "
                                  "AND total_words IS NOT NULL ORDER BY id");
    while (missing.executeStep()) {
        // A row that yields no count is left NULL, so the next call looks at it again.
        if (const std::optional<std::int64_t> count =
                words.of(missing.getColumn(1).getInt64(), missing.getColumn(2).getString())) {
            counted.emplace_back(missing.getColumn(0).getInt64(), *count);
        }
    }
    if (counted.empty()) {
        return;
    }
    // IMMEDIATE takes the write lock at the start instead of at the first update. If an update
    // throws, the transaction is rolled back on destruction and no count is kept.
    SQLite::Transaction tx(db, SQLite::TransactionBehavior::IMMEDIATE);
    // Only rows still uncounted: another copy may have counted them meanwhile.
    SQLite::Statement set_count(db, "UPDATE results SET word_count = ? WHERE id = ? AND word_count IS NULL");
    for (const auto& [id, count] : counted) {
        set_count.bind(1, count);
        set_count.bind(2, static_cast<std::int64_t>(id));
        set_count.exec();
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        set_count.reset();
    }
    tx.commit();
}

void open_results_database(const DatabaseFile& database) {
    init_db(database);
    fill_result_word_counts(database);
}

} // namespace velora
