/*
 * Writes results into the local SQLite database and reads them back row by row. A save puts the
 * result, its place in the outbox and its errors into one transaction, so the code that later
 * empties the outbox finds only complete results. Each function opens its own connection and
 * shares no state with the others, so calls need no set order. The readers stream rows to a
 * callback, and the vector form is built on top of that stream.
 */
#include "store/results_store.h"

#include "base/host_name.h"
#include "store/database.h"
#include "store/result_uid.h"
#include "store/sqlite_column.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <cstdio>
#include <ctime>

namespace velora {

namespace {

// An absent text is stored as NULL, while a present but empty one stays "", so a reader can still
// tell "unknown" from "known to be empty". Indexes count from 1, as SQLite parameters do.
void bind_optional(SQLite::Statement& statement, int index, const std::optional<std::string>& text) {
    if (text) {
        statement.bind(index, *text);
    } else {
        statement.bind(index); // NULL
    }
}

} // namespace

// A stored 0 gives "0"; only an unknown count gives the empty text.
std::string count_text(const std::optional<std::int64_t>& count) {
    return count ? std::to_string(*count) : std::string();
}

std::string format_result_date(std::chrono::system_clock::time_point moment) {
    using namespace std::chrono;
    // Floor, not round: a moment just before a whole second must not be written as the next one.
    const auto micros = floor<microseconds>(moment);
    // Flooring to the day keeps the remainder between 0 and 24 hours even before 1970: one
    // microsecond before the epoch gives day 1969-12-31 and time 23:59:59.999999, not a negative
    // time.
    const auto day = floor<days>(micros);
    const year_month_day ymd{day};
    const hh_mm_ss<microseconds> time{micros - day};
    char buffer[64];
    int n = std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(ymd.year()),
                          static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                          static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                          static_cast<int>(time.seconds().count()));
    std::string out(buffer, static_cast<std::size_t>(n));
    // Leaving the fraction out keeps text order equal to time order within a second, because "+"
    // sorts before ".": "14:03:09+00:00" comes before "14:03:09.000001+00:00".
    if (const long long fraction = time.subseconds().count(); fraction != 0) {
        // The zero padding carries the value: 1234 microseconds must be written ".001234", since
        // ".1234" would read as 123400.
        n = std::snprintf(buffer, sizeof buffer, ".%06lld", fraction);
        out.append(buffer, static_cast<std::size_t>(n));
    }
    out += "+00:00";
    return out;
}

long long save_result(const DatabaseFile& database, const std::string& student, const std::string& cls,
                      const std::string& dict_name, std::int64_t score, std::int64_t total_words, std::int64_t mistakes,
                      const std::string& student_text, const ResultClock& clock, const ResultMarking& marking,
                      const std::string& poste, const std::optional<std::string>& reference_text) {
    // Taken before the database is opened, so any wait for the file does not shift the stored
    // date.
    const auto now = clock ? clock() : std::chrono::system_clock::now();
    SQLite::Database db = open_database(database);
    // The row, its errors and its place in the outbox arrive together or not at all: rolled back
    // unless committed.
    SQLite::Transaction tx(db);
    // The column list, the question marks and the bind numbers below must stay in step, 1 to 19. A
    // parameter left unbound raises no error: SQLite stores NULL for it.
    SQLite::Statement insert(
        db, "INSERT INTO results "
            "(student, class, dictation, date, score, total_words, mistakes, student_text, bareme, "
            "uid, poste, reference_text, mode, voice, rules_version, attempt, first_uid, shown_correction, word_count) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, student);
    insert.bind(2, cls);
    insert.bind(3, dict_name);
    insert.bind(4, format_result_date(now));
    insert.bind(5, score);
    insert.bind(6, total_words);
    insert.bind(7, mistakes);
    insert.bind(8, student_text);
    if (marking.marking_scheme) {
        insert.bind(9, *marking.marking_scheme);
    } else {
        insert.bind(9); // NULL: the default scheme
    }
    // The uid is fixed at saving, not at sending, so a result sent again after an interrupted pass
    // carries the same one and the server can recognise it.
    insert.bind(10, new_result_uid());
    insert.bind(11, poste.empty() ? local_host_name() : poste);
    if (reference_text) {
        insert.bind(12, *reference_text);
    } else {
        insert.bind(12);
    }
    insert.bind(13, marking.mode);
    const ResultProvenance& made = marking.provenance;
    bind_optional(insert, 14, made.voice);
    if (made.rules_version) {
        insert.bind(15, *made.rules_version);
    } else {
        insert.bind(15);
    }
    insert.bind(16, marking.attempt);
    bind_optional(insert, 17, made.first_uid);
    bind_optional(insert, 18, made.shown_correction);
    if (marking.word_count) {
        insert.bind(19, *marking.word_count);
    } else {
        insert.bind(19);
    }
    insert.exec();
    // Must be read before the next insert: SQLite keeps one last rowid per connection, and the
    // outbox insert would replace it.
    const long long id = db.getLastInsertRowid();
    SQLite::Statement queue(db, "INSERT INTO outbox (result_id) VALUES (?)");
    queue.bind(1, static_cast<std::int64_t>(id));
    queue.exec();
    if (!marking.errors.empty()) {
        SQLite::Statement add(db, "INSERT INTO result_errors (result_id, ord, category, ref, typed, points) "
                                  "VALUES (?, ?, ?, ?, ?, ?)");
        int ord = 0;
        for (const ResultError& e : marking.errors) {
            add.bind(1, static_cast<std::int64_t>(id));
            // Numbered by list position, not by the error's own field: errors carrying ord 5 and 9
            // are stored as 0 and 1.
            add.bind(2, ord++);
            add.bind(3, e.category);
            add.bind(4, e.ref);
            add.bind(5, e.typed);
            add.bind(6, e.points);
            add.exec();
            // SQLite refuses new bindings on a statement that has run until it is reset. The reset
            // keeps the old values, so each turn binds all six again.
            add.reset();
        }
    }
    tx.commit();
    return id;
}

std::string result_mode(const DatabaseFile& database, long long id) {
    SQLite::Database db = open_database(database);
    SQLite::Statement query(db, "SELECT mode FROM results WHERE id = ?");
    query.bind(1, static_cast<std::int64_t>(id));
    // No row for this id makes the step return false, which gives "" rather than an exception.
    return query.executeStep() ? text_of(query.getColumn(0)) : std::string();
}

std::string result_uid(const DatabaseFile& database, long long id) {
    SQLite::Database db = open_database(database);
    SQLite::Statement query(db, "SELECT uid FROM results WHERE id = ?");
    query.bind(1, static_cast<std::int64_t>(id));
    return query.executeStep() ? text_of(query.getColumn(0)) : std::string();
}

std::vector<ResultRow> query_results(const DatabaseFile& database) {
    std::vector<ResultRow> rows;
    // The copy is needed, since the row handed over is overwritten for the next one. All rows,
    // pupils' texts included, end up in memory together.
    for_each_result(database, [&](const ResultRow& row) { rows.push_back(row); });
    return rows;
}

void for_each_result(const DatabaseFile& database, const std::function<void(const ResultRow&)>& row) {
    SQLite::Database db = open_database(database);
    // Columns are read by position below, so a new one must not shift the existing numbers. The
    // first score's expression comes last, right after mode and attempt, and read_try starts at
    // column 10, where these three begin.
    SQLite::Statement query(db, "SELECT id, student, class, dictation, date, score, total_words, mistakes, "
                                "student_text, word_count, mode, attempt, " +
                                    first_score_sql() + " FROM results ORDER BY id DESC");
    // One object is reused for all rows, so a callback that wants to keep a row must copy it, and
    // a field added here must be set on every turn or it would keep the previous row's value.
    ResultRow out;
    while (query.executeStep()) {
        out.id = query.getColumn(0).getInt64();
        out.student = text_of(query.getColumn(1));
        out.cls = text_of(query.getColumn(2));
        out.dictation = text_of(query.getColumn(3));
        out.date = text_of(query.getColumn(4));
        out.score = count_of(query.getColumn(5));
        out.total_words = count_of(query.getColumn(6));
        out.mistakes = count_of(query.getColumn(7));
        out.student_text = text_of(query.getColumn(8));
        out.word_count = count_of(query.getColumn(9));
        read_try(query, 10, out);
        row(out);
    }
}

void for_each_result_error(const DatabaseFile& database, const std::function<void(const ResultErrorRow&)>& row) {
    SQLite::Database db = open_database(database);
    // The inner join yields one row per error: a result with three errors appears three times with
    // its fields repeated, and one without errors does not appear at all.
    SQLite::Statement query(db, "SELECT r.id, r.date, r.student, r.class, r.dictation, r.bareme, "
                                "e.ord, e.category, e.ref, e.typed, e.points "
                                "FROM result_errors AS e JOIN results AS r ON r.id = e.result_id "
                                "ORDER BY r.id DESC, e.ord");
    ResultErrorRow out;
    while (query.executeStep()) {
        out.result_id = query.getColumn(0).getInt64();
        out.date = text_of(query.getColumn(1));
        out.student = text_of(query.getColumn(2));
        out.cls = text_of(query.getColumn(3));
        out.dictation = text_of(query.getColumn(4));
        out.marking_scheme = optional_text_of(query.getColumn(5));
        out.error.ord = query.getColumn(6).getInt();
        out.error.category = text_of(query.getColumn(7));
        out.error.ref = text_of(query.getColumn(8));
        out.error.typed = text_of(query.getColumn(9));
        out.error.points = query.getColumn(10).getDouble();
        row(out);
    }
}

} // namespace velora
