// The teacher's queries on the results server. The server filters and sends the rows; names are
// matched and ordered here, with the keys this PC's file uses, so both stores show the same rows
// in the same order.
#include "store/pg_results_server.h"
#include "store/pg_row.h"
#include "store/pg_session.h"
#include "store/result_order.h"
#include "text/search_key.h"

#include <algorithm>
#include <unordered_map>

namespace velora {

namespace {

// How many whole results travel in one answer of for_each_result.
constexpr std::size_t RESULTS_PER_READ = 500;

// The server's WHERE clause for every part of the filter but the pupil's name, its values bound
// in order ($1, $2…). Dates compare byte by byte (COLLATE "C"), as this PC's file compares them.
struct Where {
    // Empty without conditions; otherwise it starts with a space, so it can follow "FROM results"
    // directly.
    std::string sql;
    // values[0] is $1, values[1] is $2, and so on.
    std::vector<std::string> values;
};

// A class and a since_utc give " WHERE class = $1 AND date COLLATE "C" >= $2" with two values. The
// pupil's name is left out on purpose: for_each_summary matches it on the rows that come back.
Where where_of(const ResultFilter& filter) {
    Where where;
    // The value is stored before the text is built, so size() is already its own number: 1 for the
    // first, which also chooses WHERE over AND.
    const auto add = [&where](const std::string& condition, std::string value) {
        where.values.push_back(std::move(value));
        where.sql +=
            (where.values.size() == 1 ? " WHERE " : " AND ") + condition + "$" + std::to_string(where.values.size());
    };
    if (filter.cls) {
        add("class = ", *filter.cls);
    }
    if (filter.dictation) {
        add("dictation = ", *filter.dictation);
    }
    if (filter.poste) {
        add("poste = ", *filter.poste);
    }
    // The start is included and the end below is not, so two periods that share a boundary never
    // both hold the same result.
    if (filter.since_utc) {
        add("date COLLATE \"C\" >= ", *filter.since_utc);
    }
    if (filter.before_utc) {
        add("date COLLATE \"C\" < ", *filter.before_utc);
    }
    // A result without a score is left out, since NULL compares as neither below nor above.
    if (filter.score_below) {
        add("score < ", std::to_string(*filter.score_below));
    }
    return where;
}

// The column numbers follow SUMMARY_COLUMNS; a change in one needs the same change in the other.
ResultSummary summary_at(const PGresult* r, int i) {
    ResultSummary s;
    s.id = integer_at(r, i, 0);
    s.poste = text_at(r, i, 1);
    s.student = text_at(r, i, 2);
    s.cls = text_at(r, i, 3);
    s.dictation = text_at(r, i, 4);
    s.date = text_at(r, i, 5);
    s.score = optional_integer_at(r, i, 6);
    s.total_words = optional_integer_at(r, i, 7);
    s.mistakes = optional_integer_at(r, i, 8);
    s.mode = text_at(r, i, 9);
    const std::int64_t attempt = integer_at(r, i, 10);
    // The server's number is kept only from 1 to MAX_RESULT_ATTEMPTS; a 0 or anything larger is
    // shown as a first try.
    s.attempt = attempt >= 1 && attempt <= MAX_RESULT_ATTEMPTS ? attempt : 1;
    // Unset for a first try, whose first_uid is NULL and so matches no row, and for a second try
    // whose first one is not on the server.
    s.first_score = optional_integer_at(r, i, 11);
    s.word_count = optional_integer_at(r, i, 12);
    return s;
}

// A second try's first score, read beside it (first uids travel in lower case).
const std::string FIRST_SCORE_SQL = "(SELECT f.score FROM results AS f WHERE lower(f.uid) = results.first_uid LIMIT 1)";

// Built at start-up from FIRST_SCORE_SQL, which must stay defined above it: globals of one file
// are initialized in the order they are written.
const std::string SUMMARY_COLUMNS = "SELECT id, poste, student, class, dictation, date, score, total_words, mistakes, "
                                    "mode, attempt, " +
                                    FIRST_SCORE_SQL + ", word_count FROM results";

// The twenty columns from id to word_count take positions 0 to 19, so the subquery comes at 20. A
// column added before it moves this number.
constexpr int FIRST_SCORE_COLUMN = 20; // of RESULT_COLUMNS
const std::string RESULT_COLUMNS = "SELECT id, uid, poste, student, class, dictation, date, score, total_words, "
                                   "mistakes, student_text, bareme, reference_text, mode, voice, rules_version, "
                                   "attempt, first_uid, shown_correction, word_count, " +
                                   FIRST_SCORE_SQL + " FROM results";

// Reads five columns in a row, from ord to points. Their start differs by query: 0 in find, 1 in
// for_each_result, after the result_id, and 6 in for_each_error, after the result's own columns.
ResultError error_at(const PGresult* r, int i, int first_column) {
    return {static_cast<int>(integer_at(r, i, first_column)), text_at(r, i, first_column + 1),
            text_at(r, i, first_column + 2), text_at(r, i, first_column + 3), real_at(r, i, first_column + 4)};
}

// A PostgreSQL array of ids, for "= ANY($1::bigint[])".
std::string id_array(const std::vector<long long>& ids) {
    // Ids 12 and 7 give "{12,7}"; no ids give "{}", which matches no row. One parameter thus
    // carries a list of any length.
    std::string out = "{";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        out += (i == 0 ? "" : ",") + std::to_string(ids[i]);
    }
    return out + "}";
}

} // namespace

// The SQL asks for newest id first whatever the query's sort; any other order is made here, once
// the names have been matched.
void PgResultsServer::for_each_summary(const ResultQuery& query,
                                       const std::function<void(const ResultSummary&)>& row) const {
    const Where where = where_of(query.filter);
    const std::string sql = SUMMARY_COLUMNS + where.sql + " ORDER BY id DESC";
    StudentMatcher matches(query.filter.student, query.filter.student_whole);
    PgSession session(settings_);
    // Only this order can be passed on row by row. The others need every matching row in memory
    // before the first one can be given out.
    if (query.sort == ResultColumn::id && query.descending) {
        // The server's own order: the rows go on as they arrive.
        session.exec_each_row(sql.c_str(), where.values, [&](const PGresult* r) {
            // The handler reads row 0 because exec_each_row gives it one row at a time.
            ResultSummary s = summary_at(r, 0);
            if (matches(s.student)) {
                row(s);
            }
        });
        return;
    }
    std::vector<ResultSummary> rows;
    session.exec_each_row(sql.c_str(), where.values, [&](const PGresult* r) {
        ResultSummary s = summary_at(r, 0);
        if (matches(s.student)) {
            rows.push_back(std::move(s));
        }
    });
    sort_result_summaries(rows, query);
    for (const ResultSummary& s : rows) {
        row(s);
    }
}

// Holds the whole list in memory, in the order for_each_summary gives it; a caller that can take
// rows one by one avoids that.
std::vector<ResultSummary> PgResultsServer::query_summaries(const ResultQuery& query) const {
    std::vector<ResultSummary> rows;
    for_each_summary(query, [&rows](const ResultSummary& s) { rows.push_back(s); });
    return rows;
}

// Counts every result on the server, without a filter, so it can exceed what a query shows.
std::int64_t PgResultsServer::count() const {
    PgSession session(settings_);
    const PgResultPtr result = session.exec("SELECT count(*) FROM results");
    return integer_at(result.get(), 0, 0);
}

ResultChoices PgResultsServer::choices() const {
    PgSession session(settings_);
    // The three lists as of one moment of the server.
    session.exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    const auto distinct = [&session](const char* sql) {
        const PgResultPtr result = session.exec(sql);
        std::vector<std::string> values;
        for (int i = 0, n = libpq().PQntuples(result.get()); i < n; ++i) {
            values.push_back(text_at(result.get(), i, 0));
        }
        // Sorted here rather than by ORDER BY, so the order does not depend on the server's
        // collation.
        return sorted_by_collation(std::move(values));
    };
    ResultChoices choices;
    choices.classes = distinct("SELECT DISTINCT class FROM results WHERE class IS NOT NULL");
    choices.dictations = distinct("SELECT DISTINCT dictation FROM results WHERE dictation IS NOT NULL");
    // No NULL test here, unlike the two above: the table declares poste NOT NULL.
    choices.postes = distinct("SELECT DISTINCT poste FROM results");
    session.exec("COMMIT");
    return choices;
}

// Two reads in one snapshot, so the errors are those of the result as it was read. An id the
// server does not have gives nullopt.
std::optional<ResultDetail> PgResultsServer::find(long long id) const {
    PgSession session(settings_);
    session.exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    const std::vector<std::string> params{std::to_string(id)};
    const PgResultPtr rows = session.exec((std::string(RESULT_COLUMNS) + " WHERE id = $1").c_str(), params);
    if (libpq().PQntuples(rows.get()) == 0) {
        return std::nullopt;
    }
    // RESULT_COLUMNS has the first try's score after the usual columns, so its position is passed
    // along.
    const ServerResult r = server_result_at(rows.get(), 0, FIRST_SCORE_COLUMN);
    ResultDetail detail;
    detail.row = r.row;
    detail.marking_scheme = r.marking_scheme;
    detail.reference_text = r.reference_text;
    detail.poste = r.poste;
    detail.provenance = r.provenance;
    detail.uid = r.uid;
    const PgResultPtr errors = session.exec(
        "SELECT ord, category, ref, typed, points FROM result_errors WHERE result_id = $1 ORDER BY ord", params);
    for (int i = 0, n = libpq().PQntuples(errors.get()); i < n; ++i) {
        detail.errors.push_back(error_at(errors.get(), i, 0));
    }
    session.exec("COMMIT");
    return detail;
}

// At most RESULTS_PER_READ whole results are held at once, though all the ids are. Each part is
// read in a snapshot of its own, so a long run may show changes made on the server between two
// parts.
void PgResultsServer::for_each_result(const ResultQuery& query,
                                      const std::function<void(const ServerResult&)>& row) const {
    // The order first (ids alone), then the results themselves a few hundred at a time.
    std::vector<long long> ids;
    // Filter, name matching and sort all happen in this call, which uses its own session and is
    // finished before the next one opens.
    for_each_summary(query, [&ids](const ResultSummary& s) { ids.push_back(s.id); });
    PgSession session(settings_);
    // 1200 ids make parts of 500, 500 and 200: the last starts at 1000 and ends at min(1200,
    // 1500).
    for (std::size_t first = 0; first < ids.size(); first += RESULTS_PER_READ) {
        const std::vector<long long> part(
            ids.begin() + static_cast<std::ptrdiff_t>(first),
            ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), first + RESULTS_PER_READ)));
        const std::vector<std::string> params{id_array(part)};
        session.exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
        // ANY returns the rows in no promised order, so they go through by_id and are given out by
        // walking the part's ids.
        const PgResultPtr rows =
            session.exec((std::string(RESULT_COLUMNS) + " WHERE id = ANY($1::bigint[])").c_str(), params);
        // Ordered by ord alone: the errors of several results come mixed, but those of any one
        // result still arrive in order.
        const PgResultPtr errors = session.exec("SELECT result_id, ord, category, ref, typed, points FROM "
                                                "result_errors WHERE result_id = ANY($1::bigint[]) ORDER BY ord",
                                                params);
        session.exec("COMMIT");
        std::unordered_map<long long, ServerResult> by_id;
        for (int i = 0, n = libpq().PQntuples(rows.get()); i < n; ++i) {
            ServerResult r = server_result_at(rows.get(), i, FIRST_SCORE_COLUMN);
            by_id.emplace(r.row.id, std::move(r));
        }
        for (int i = 0, n = libpq().PQntuples(errors.get()); i < n; ++i) {
            const auto found = by_id.find(integer_at(errors.get(), i, 0));
            if (found != by_id.end()) {
                found->second.errors.push_back(error_at(errors.get(), i, 1));
            }
        }
        for (const long long id : part) {
            // A result deleted since the ids were read has no entry and is passed over.
            if (const auto found = by_id.find(id); found != by_id.end()) {
                row(found->second);
            }
        }
    }
}

// One call per error, newest result first. The inner join means a result without errors does not
// appear at all.
void PgResultsServer::for_each_error(const std::function<void(const ResultErrorRow&)>& row) const {
    PgSession session(settings_);
    // One object is refilled for each row, so a callback that wants to keep a row must copy it.
    ResultErrorRow out;
    session.exec_each_row("SELECT r.id, r.date, r.student, r.class, r.dictation, r.bareme, "
                          "e.ord, e.category, e.ref, e.typed, e.points "
                          "FROM result_errors AS e JOIN results AS r ON r.id = e.result_id "
                          "ORDER BY r.id DESC, e.ord",
                          {}, [&](const PGresult* r) {
                              out.result_id = integer_at(r, 0, 0);
                              out.date = text_at(r, 0, 1);
                              out.student = text_at(r, 0, 2);
                              out.cls = text_at(r, 0, 3);
                              out.dictation = text_at(r, 0, 4);
                              out.marking_scheme = optional_at(r, 0, 5);
                              out.error = error_at(r, 0, 6);
                              row(out);
                          });
}

} // namespace velora
