/*
 * Reads, lists and deletes stored dictation results through SQLite. A ResultQuery becomes a WHERE
 * clause with bound values and an ORDER BY; pupil search and name sorting go through two C++
 * functions registered on the connection, which keep their keys in a cache. Summaries are handed
 * to a callback one row at a time. Whole results come in two steps: the summary query gives the
 * ids in order, then a reader with prepared statements loads each result with its errors. Deletion
 * clears a result and the rows that refer to it in one transaction.
 */
#include "store/result_query.h"

#include "store/sqlite_column.h"
#include "text/search_key.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace velora {

namespace {

// A second try's first score, read beside it (the uid is indexed).
const std::string FIRST_SCORE_SQL = first_score_sql();

// The keys of the names a statement meets, each made once: a class of names repeats a lot.
struct KeyCache {
    // Two maps, because one name has two different keys, one for matching and one for ordering.
    std::unordered_map<std::string, std::string> search;
    std::unordered_map<std::string, std::string> sort;
};

using KeyMaker = std::string (*)(std::string_view);

// SQLite calls this for each key it needs. `as_blob` picks both the cache map and the result type:
// a blob is compared byte by byte, which is what ordering by a collation key needs, while the
// search key has to be text for = and LIKE.
template <KeyMaker make, bool as_blob> void key_function(sqlite3_context* context, int, sqlite3_value** args) {
    auto* cache = static_cast<KeyCache*>(sqlite3_user_data(context));
    // The text is fetched before its length, since sqlite3_value_text may convert the value and
    // change what sqlite3_value_bytes returns. NULL gives a null pointer and is treated as an
    // empty name.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
    const std::string_view value(text ? text : "", static_cast<std::size_t>(sqlite3_value_bytes(args[0])));
    auto& keys = as_blob ? cache->sort : cache->search;
    auto found = keys.find(std::string(value));
    if (found == keys.end()) {
        // A C++ exception must not pass through SQLite's C code, so a failure while making the key
        // becomes an SQL error of the statement.
        try {
            found = keys.emplace(std::string(value), make(value)).first;
        } catch (const std::exception& e) {
            sqlite3_result_error(context, e.what(), -1);
            return;
        }
    }
    const std::string& key = found->second;
    if (as_blob) {
        sqlite3_result_blob(context, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    } else {
        sqlite3_result_text(context, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    }
}

// Must run before a statement naming these functions is prepared, as SQLite resolves them at that
// point. `true` declares them deterministic: same name, same key. SQLite keeps the raw pointer to
// `cache`.
void add_key_functions(SQLite::Database& db, KeyCache& cache) {
    db.createFunction("velora_search_key", 1, true, &cache, &key_function<&search_key, false>);
    db.createFunction("velora_sort_key", 1, true, &cache, &key_function<&collation_key, true>);
}

std::string order_by(const ResultQuery& query) {
    const char* direction = query.descending ? " DESC" : " ASC";
    std::string column;
    switch (query.sort) {
    case ResultColumn::id:
        return std::string("id") + direction;
    case ResultColumn::student:
        column = "velora_sort_key(student)";
        break;
    case ResultColumn::cls:
        column = "velora_sort_key(class)";
        break;
    case ResultColumn::dictation:
        column = "velora_sort_key(dictation)";
        break;
    case ResultColumn::date:
        column = "date";
        break;
    case ResultColumn::score:
        column = "score";
        break;
    case ResultColumn::mistakes:
        // The direction has to be written after each term: descending gives "mistakes DESC,
        // coalesce(word_count, total_words) DESC, id DESC", the middle DESC coming from the return
        // below.
        column = std::string("mistakes") + direction + ", coalesce(word_count, total_words)";
        break;
    case ResultColumn::poste:
        column = "velora_sort_key(poste)";
        break;
    case ResultColumn::mode:
        column = "mode";
        break;
    case ResultColumn::attempt:
        column = "attempt";
        break;
    }
    return column + direction + ", id DESC";
}

// The WHERE clause of `filter` and its values, bound in order.
struct Where {
    std::string sql;
    std::vector<std::string> texts;
    // Kept apart from the texts so that it is bound as a number; its placeholder must therefore
    // stay the last one in `sql`.
    std::optional<std::int64_t> score_below;
};

Where where_of(const ResultFilter& filter) {
    Where where;
    std::vector<std::string> parts;
    if (filter.cls) {
        parts.emplace_back("class = ?");
        where.texts.push_back(*filter.cls);
    }
    if (filter.dictation) {
        parts.emplace_back("dictation = ?");
        where.texts.push_back(*filter.dictation);
    }
    if (filter.poste) {
        parts.emplace_back("poste = ?");
        where.texts.push_back(*filter.poste);
    }
    if (!filter.student.empty() && filter.student_whole) {
        parts.emplace_back("velora_search_key(student) = ?");
        where.texts.push_back(search_key(filter.student));
    } else if (!filter.student.empty()) {
        parts.emplace_back("velora_search_key(student) LIKE ? ESCAPE '\\'");
        where.texts.push_back(like_contains_pattern(search_key(filter.student)));
    }
    // The start is included and the end is not, so two periods sharing a limit do not both count a
    // result dated exactly there.
    if (filter.since_utc) {
        parts.emplace_back("date >= ?");
        where.texts.push_back(*filter.since_utc);
    }
    if (filter.before_utc) {
        parts.emplace_back("date < ?");
        where.texts.push_back(*filter.before_utc);
    }
    // A NULL score does not satisfy the comparison, so results without a score are left out.
    if (filter.score_below) {
        parts.emplace_back("score < ?");
        where.score_below = filter.score_below;
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        where.sql += (i == 0 ? " WHERE " : " AND ") + parts[i];
    }
    return where;
}

// SQLite numbers placeholders from 1. The order here must be the order in which where_of adds its
// conditions, or a value would land on another column.
void bind_where(SQLite::Statement& statement, const Where& where) {
    int index = 1;
    for (const std::string& text : where.texts) {
        statement.bind(index++, text);
    }
    if (where.score_below) {
        statement.bind(index++, *where.score_below);
    }
}

// `column` goes into the SQL text because a name cannot be bound, so it must be a fixed column
// name and not outside input. Sorting is done in C++, as add_key_functions is not called for this
// connection.
std::vector<std::string> distinct_sorted(SQLite::Database& db, const char* column) {
    SQLite::Statement query(db, std::string("SELECT DISTINCT ") + column + " FROM results WHERE " + column +
                                    " IS NOT NULL");
    std::vector<std::string> values;
    while (query.executeStep()) {
        values.push_back(text_of(query.getColumn(0)));
    }
    return sorted_by_collation(std::move(values));
}

} // namespace

// Escapes LIKE's wildcards and the escape character itself, so typed text matches literally: a_b
// becomes %a\_b%. The statement must carry an ESCAPE clause, as SQLite has no default escape
// character.
std::string like_contains_pattern(std::string_view text) {
    std::string pattern = "%";
    for (const char c : text) {
        if (c == '%' || c == '_' || c == '\\') {
            pattern += '\\';
        }
        pattern += c;
    }
    pattern += '%';
    return pattern;
}

void for_each_result_summary(const DatabaseFile& database, const ResultQuery& query,
                             const std::function<void(const ResultSummary&)>& row) {
    KeyCache cache; // outlives the connection that calls into it
    SQLite::Database db = open_database(database);
    add_key_functions(db, cache);
    const Where where = where_of(query.filter);
    SQLite::Statement select(db, "SELECT id, student, class, dictation, date, score, total_words, mistakes, poste, "
                                 "mode, attempt, " +
                                     FIRST_SCORE_SQL + ", word_count FROM results" + where.sql + " ORDER BY " +
                                     order_by(query));
    bind_where(select, where);
    // One object is reused for all rows, so a callback that keeps a row must copy it, as
    // query_result_summaries does.
    ResultSummary out;
    while (select.executeStep()) {
        out.id = select.getColumn(0).getInt64();
        out.student = text_of(select.getColumn(1));
        out.cls = text_of(select.getColumn(2));
        out.dictation = text_of(select.getColumn(3));
        out.date = text_of(select.getColumn(4));
        out.score = count_of(select.getColumn(5));
        out.total_words = count_of(select.getColumn(6));
        out.mistakes = count_of(select.getColumn(7));
        out.poste = text_of(select.getColumn(8));
        ResultRow tried;
        // read_try starts at column 9, where mode, attempt and the first score stand; word_count
        // follows at 12. A column added to the SELECT before them shifts these numbers.
        read_try(select, 9, tried);
        out.mode = std::move(tried.mode);
        out.attempt = tried.attempt;
        out.first_score = tried.first_score;
        out.word_count = count_of(select.getColumn(12));
        row(out);
    }
}

std::vector<ResultSummary> query_result_summaries(const DatabaseFile& database, const ResultQuery& query) {
    std::vector<ResultSummary> rows;
    for_each_result_summary(database, query, [&rows](const ResultSummary& row) { rows.push_back(row); });
    return rows;
}

std::int64_t count_results(const DatabaseFile& database) {
    SQLite::Database db = open_database(database);
    return db.execAndGet("SELECT COUNT(*) FROM results").getInt64();
}

ResultChoices result_choices(const DatabaseFile& database) {
    SQLite::Database db = open_database(database);
    return ResultChoices{distinct_sorted(db, "class"), distinct_sorted(db, "dictation"), distinct_sorted(db, "poste")};
}

namespace {

// Reads whole results on one connection, its two statements made once.
class DetailReader {
public:
    explicit DetailReader(SQLite::Database& db)
        : select_(db, std::string("SELECT id, student, class, dictation, date, score, total_words, mistakes, "
                                  "student_text, reference_text, bareme, poste, voice, rules_version, first_uid, "
                                  "shown_correction, uid, mode, attempt, ") +
                          FIRST_SCORE_SQL + ", word_count FROM results WHERE id = ?"),
          errors_(db, "SELECT ord, category, ref, typed, points FROM result_errors WHERE result_id = ? ORDER BY ord") {}

    std::optional<ResultDetail> read(long long id) {
        // A statement that has been stepped must be reset before it can be bound again; without
        // this a second read on the same reader would fail.
        select_.reset();
        errors_.reset();
        select_.bind(1, static_cast<std::int64_t>(id));
        if (!select_.executeStep()) {
            return std::nullopt;
        }
        ResultDetail detail;
        detail.row.id = select_.getColumn(0).getInt64();
        detail.row.student = text_of(select_.getColumn(1));
        detail.row.cls = text_of(select_.getColumn(2));
        detail.row.dictation = text_of(select_.getColumn(3));
        detail.row.date = text_of(select_.getColumn(4));
        detail.row.score = count_of(select_.getColumn(5));
        detail.row.total_words = count_of(select_.getColumn(6));
        detail.row.mistakes = count_of(select_.getColumn(7));
        detail.row.student_text = text_of(select_.getColumn(8));
        detail.reference_text = optional_text_of(select_.getColumn(9));
        detail.marking_scheme = optional_text_of(select_.getColumn(10));
        detail.poste = text_of(select_.getColumn(11));
        detail.provenance.voice = optional_text_of(select_.getColumn(12));
        detail.provenance.rules_version = count_of(select_.getColumn(13));
        detail.provenance.first_uid = optional_text_of(select_.getColumn(14));
        detail.provenance.shown_correction = optional_text_of(select_.getColumn(15));
        detail.uid = text_of(select_.getColumn(16));
        read_try(select_, 17, detail.row);
        detail.row.word_count = count_of(select_.getColumn(20));
        errors_.bind(1, static_cast<std::int64_t>(id));
        while (errors_.executeStep()) {
            ResultError e;
            e.ord = errors_.getColumn(0).getInt();
            e.category = text_of(errors_.getColumn(1));
            e.ref = text_of(errors_.getColumn(2));
            e.typed = text_of(errors_.getColumn(3));
            e.points = errors_.getColumn(4).getDouble();
            detail.errors.push_back(std::move(e));
        }
        return detail;
    }

private:
    SQLite::Statement select_;
    SQLite::Statement errors_;
};

} // namespace

std::optional<ResultDetail> find_result(const DatabaseFile& database, long long id) {
    SQLite::Database db = open_database(database);
    return DetailReader(db).read(id);
}

void for_each_result_detail(const DatabaseFile& database, const ResultQuery& query,
                            const std::function<void(const ResultDetail&)>& row) {
    // The order first (ids alone), then each result whole, all on one connection.
    std::vector<long long> ids;
    // Only the ids are held in memory for the whole list; the results, with their texts and
    // errors, are then loaded one at a time.
    for_each_result_summary(database, query, [&ids](const ResultSummary& s) { ids.push_back(s.id); });
    SQLite::Database db = open_database(database);
    // One read transaction for all of them: SQLite then takes its shared lock once, not once a
    // statement, and every result is read from the same state of the file.
    SQLite::Transaction reading(db, SQLite::TransactionBehavior::DEFERRED);
    DetailReader reader(db);
    for (const long long id : ids) {
        // The ids were read on an earlier connection, before this transaction began, so a result
        // deleted in between is no longer found and is passed over.
        if (const std::optional<ResultDetail> detail = reader.read(id)) {
            row(*detail);
        }
    }
    reading.commit();
}

std::size_t delete_results(const DatabaseFile& database, std::span<const long long> ids) {
    SQLite::Database db = open_database(database);
    // IMMEDIATE takes the write lock at the start, so a wait for another writer comes before
    // anything is deleted. If a statement throws, tx is destroyed without a commit and rolls back,
    // so the ids are deleted all together or not at all.
    SQLite::Transaction tx(db, SQLite::TransactionBehavior::IMMEDIATE);
    SQLite::Statement drop_errors(db, "DELETE FROM result_errors WHERE result_id = ?");
    // A result deleted before it was sent is not sent any more.
    SQLite::Statement drop_pending(db, "DELETE FROM outbox WHERE result_id = ?");
    SQLite::Statement drop_result(db, "DELETE FROM results WHERE id = ?");
    std::size_t deleted = 0;
    for (const long long id : ids) {
        drop_errors.bind(1, static_cast<std::int64_t>(id));
        drop_errors.exec();
        drop_errors.reset();
        drop_pending.bind(1, static_cast<std::int64_t>(id));
        drop_pending.exec();
        drop_pending.reset();
        drop_result.bind(1, static_cast<std::int64_t>(id));
        // Only rows of `results` are counted, so an unknown or repeated id adds 0: {5, 5, 9} with
        // no result 9 gives 1.
        deleted += static_cast<std::size_t>(drop_result.exec());
        drop_result.reset();
    }
    tx.commit();
    return deleted;
}

} // namespace velora
