#pragma once

#include "store/database.h"
#include "store/results_store.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velora {

// Which results the teacher wants to see. Every part left empty lets every row through; the
// parts that are set must all hold.
struct ResultFilter {
    std::optional<std::string> cls;          // exactly this class ("" is the rows without a class)
    std::optional<std::string> dictation;    // exactly this stored dictation name
    std::string student;                     // part of the pupil's name, case and accents aside
    bool student_whole = false;              // `pupil` is the whole name, not a part of it
    std::optional<std::string> since_utc;    // stored dates at or after this UTC moment ("2025-10-26T22:00:00")
    std::optional<std::string> before_utc;   // stored dates before this one
    std::optional<std::int64_t> score_below; // scores under this number
    std::optional<std::string> poste;        // exactly this PC (the results server's view)

    bool operator==(const ResultFilter&) const = default;
};

// The table's columns, by which results can be ordered.
enum class ResultColumn { id, student, cls, dictation, date, score, mistakes, poste, mode, attempt };

// Results to read: which, in what order. Names sort as French readers sort them; equal values
// keep the newest result first.
struct ResultQuery {
    ResultFilter filter;
    ResultColumn sort = ResultColumn::id;
    bool descending = true;

    bool operator==(const ResultQuery&) const = default;
};

// One result as a list shows it: every column but the texts, which are read one result at a time
// (find_result).
struct ResultSummary {
    long long id = 0;
    std::string student;
    std::string cls;
    std::string dictation;
    std::string date; // as stored (UTC)
    std::optional<std::int64_t> score;
    std::optional<std::int64_t> total_words;
    std::optional<std::int64_t> mistakes;
    std::string poste; // the PC it was made on; "" for a result of an older version (this PC)
    std::string mode = std::string(RESULT_MODE_DICTATION);
    std::int64_t attempt = 1;
    std::optional<std::int64_t> first_score = std::nullopt; // a second try: the first try's score, while it is stored
    std::optional<std::int64_t> word_count = std::nullopt;  // the dictation's words (ResultRow::word_count)

    bool operator==(const ResultSummary&) const = default;
};

// Hands the results `query` selects to `row`, in its order, one at a time as the database yields
// them. Every value is bound, none is written into the statement; a "%" or "_" in a name is a
// character like any other. Throws SQLite::Exception and whatever `row` throws.
void for_each_result_summary(const DatabaseFile& database, const ResultQuery& query,
                             const std::function<void(const ResultSummary&)>& row);
std::vector<ResultSummary> query_result_summaries(const DatabaseFile& database, const ResultQuery& query);

// How many results are stored, whatever a filter says.
std::int64_t count_results(const DatabaseFile& database);

// The stored classes and dictation names, each once, in French order (for the filter menus).
struct ResultChoices {
    std::vector<std::string> classes;
    std::vector<std::string> dictations;
    std::vector<std::string> postes;
};
ResultChoices result_choices(const DatabaseFile& database);

// One whole result with its texts and the errors stored with it; nullopt when there is none of
// that id (deleted meanwhile).
struct ResultDetail {
    ResultRow row;
    std::optional<std::string> reference_text; // the text it was corrected against, when stored
    std::optional<std::string> marking_scheme;
    std::vector<ResultError> errors; // in text order
    std::string poste;               // the PC it was made on; "" for a result of an older version
    ResultProvenance provenance = {};
    std::string uid = {}; // its own, as a second try's first_uid names it
};
std::optional<ResultDetail> find_result(const DatabaseFile& database, long long id);

// The whole results `query` selects, in its order, each with its texts and errors, read on one
// connection. Throws SQLite::Exception and whatever `row` throws.
void for_each_result_detail(const DatabaseFile& database, const ResultQuery& query,
                            const std::function<void(const ResultDetail&)>& row);

// Deletes these results, their error rows and their places in the outbox (a result not yet sent
// to the results server is not sent any more), all in one transaction: every one or, on failure,
// none. Ids that are not stored are passed over. Returns the number of results deleted. Throws
// SQLite::Exception.
std::size_t delete_results(const DatabaseFile& database, std::span<const long long> ids);

// A LIKE pattern that matches texts containing `text` as it is: "%", "_" and "\" escaped with
// "\" (the statement says ESCAPE '\').
std::string like_contains_pattern(std::string_view text);

} // namespace velora
