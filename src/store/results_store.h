#pragma once

#include "base/result_clock.h"

#include "store/database.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velora {

// One stored result: its nine first columns in table order, then what the teacher's views show
// beside them. Integers are read as 64-bit, whatever a hand-edited file holds; a count a column
// added later never received (NULL) is nullopt, and a NULL text reads as "".
struct ResultRow {
    long long id = 0;
    std::string student;
    std::string cls; // the `class` column
    std::string dictation;
    std::string date; // UTC, e.g. 2025-10-26T14:03:09.123456+00:00
    std::optional<std::int64_t> score = 0;
    std::optional<std::int64_t> total_words = 0;
    std::optional<std::int64_t> mistakes = 0;
    std::string student_text;
    std::string mode = "dictée"; // RESULT_MODE_...
    std::int64_t attempt = 1;    // 1, or 2 for the pupil's second try
    // A second try: the first try's score, while the first is stored (read, never written).
    std::optional<std::int64_t> first_score = std::nullopt;
    // The dictation's words as the pupil's correction counted them (punctuation marks apart);
    // total_words stays the comparison's token count, the score's denominator. nullopt for a
    // result of an older version whose dictation text was not stored.
    std::optional<std::int64_t> word_count = std::nullopt;

    bool operator==(const ResultRow&) const = default;
};

// The words every view shows for a result ("11/30"): its stored word count, or, for a result
// stored without one, its stored total as it always was.
inline std::optional<std::int64_t> shown_word_count(const std::optional<std::int64_t>& word_count,
                                                    const std::optional<std::int64_t>& total_words) {
    return word_count ? word_count : total_words;
}

// One counted error of a stored result.
struct ResultError {
    int ord = 0;          // its place in the result's errors, in text order, from 0
    std::string category; // the category id ("accent", "trait-union"...)
    std::string ref;      // "" for a word added
    std::string typed;    // "" for a word left out
    double points = 1.0;  // its weight under the result's marking scheme

    bool operator==(const ResultError&) const = default;
};

// A pupil tries a dictation once, and may correct their own text once more.
inline constexpr std::int64_t MAX_RESULT_ATTEMPTS = 2;

// The `mode` of a result: what the pupil did.
inline constexpr std::string_view RESULT_MODE_DICTATION = "dictée"; // a whole dictation typed
inline constexpr std::string_view RESULT_MODE_GAPS = "trous";       // a dictation with gaps, only they scored
inline constexpr std::string_view RESULT_MODE_REVIEW = "révision";  // a review of the pupil's own mistakes

// What a result's correction was made with, the try it follows, and the correction as the pupil
// saw it, so the teacher reads that result again as it was whatever the settings or the program
// became. Results of older versions know none of it (NULL: nullopt).
struct ResultProvenance {
    std::optional<std::string> voice;            // the reading voice's language code ("fr", "fr-be")
    std::optional<std::int64_t> rules_version;   // the correction rules' version of the program that corrected it
    std::optional<std::string> first_uid;        // a second try: the uid of the first
    std::optional<std::string> shown_correction; // the correction as shown (correction/shown_correction.h)

    bool operator==(const ResultProvenance&) const = default;
};

// How a result was marked: the marking scheme's id, the errors, in text order, the mode, the try
// and the provenance. The empty one is what older versions stored: no scheme (the default one), no error
// list, a dictation, a first try made with unknown settings.
struct ResultMarking {
    std::optional<std::string> marking_scheme;
    std::vector<ResultError> errors;
    std::string mode = std::string(RESULT_MODE_DICTATION);
    std::int64_t attempt = 1;
    ResultProvenance provenance = {};
    std::optional<std::int64_t> word_count = std::nullopt; // the dictation's words (ResultRow::word_count)
};

// The mode of the stored result `id` ("" when there is no such result). Throws SQLite::Exception.
std::string result_mode(const DatabaseFile& database, long long id);

// The uid of the stored result `id` ("" when there is no such result). Throws SQLite::Exception.
std::string result_uid(const DatabaseFile& database, long long id);

// A stored count as the teacher's views show it: its decimal digits, or nothing when unknown.
std::string count_text(const std::optional<std::int64_t>& count);

// The stored date form: UTC, six fraction digits only when the microseconds are not 0, "+00:00".
std::string format_result_date(std::chrono::system_clock::time_point moment);

// Inserts one row dated now (by `clock`, the system clock when empty) with its marking: the scheme
// in `bareme` and one `result_errors` row per error, numbered in list order whatever their `ord`
// says, and its word count. The row gets a new uid and `poste` (this PC's name; empty: its host name), the text the
// pupil's was compared with (`reference_text`), and waits in the outbox for the results server;
// all in one transaction. Every value is bound; throws
// SQLite::Exception with the database's own description, and then nothing is stored. Returns the
// new row's id.
long long save_result(const DatabaseFile& database, const std::string& student, const std::string& cls,
                      const std::string& dict_name, std::int64_t score, std::int64_t total_words, std::int64_t mistakes,
                      const std::string& student_text, const ResultClock& clock = {}, const ResultMarking& marking = {},
                      const std::string& poste = {}, const std::optional<std::string>& reference_text = std::nullopt);

// Every row, newest (highest id) first. Throws SQLite::Exception.
std::vector<ResultRow> query_results(const DatabaseFile& database);

// Hands query_results' rows to `row` one at a time as the database yields them, so none is held
// beyond its turn. Throws SQLite::Exception (rows handed over before a failure stay handed over)
// and whatever `row` throws.
void for_each_result(const DatabaseFile& database, const std::function<void(const ResultRow&)>& row);

// One stored error with the result it belongs to.
struct ResultErrorRow {
    long long result_id = 0;
    std::string date;
    std::string student;
    std::string cls;
    std::string dictation;
    std::optional<std::string> marking_scheme; // none: the default scheme
    ResultError error;
};

// Hands every stored error to `row`, one at a time as the database yields them: newest result
// first, each result's errors in text order. Throws SQLite::Exception (rows handed over before
// a failure stay handed over) and whatever `row` throws.
void for_each_result_error(const DatabaseFile& database, const std::function<void(const ResultErrorRow&)>& row);

} // namespace velora
