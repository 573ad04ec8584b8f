#include "store/migration.h"

#include "store/result_uid.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace velora {

namespace {

constexpr std::array<ColumnDefinition, 2> SETTINGS_COLUMNS = {{
    {"key", "TEXT PRIMARY KEY"},
    {"value", "TEXT"},
}};

constexpr std::array<ColumnDefinition, 20> RESULTS_COLUMNS = {{
    {"id", "INTEGER PRIMARY KEY AUTOINCREMENT"},
    {"student", "TEXT"},
    {"class", "TEXT"},
    {"dictation", "TEXT"},
    {"date", "TEXT"},
    {"score", "INTEGER"},
    {"total_words", "INTEGER"},
    {"mistakes", "INTEGER"},
    {"student_text", "TEXT"},
    {"bareme", "TEXT"},         // the marking scheme's id; NULL (rows of older versions) is the default scheme
    {"uid", "TEXT"},            // UUID made on this PC, the result's identity on the results server (unique)
    {"poste", "TEXT"},          // the PC that stored it; NULL (rows of older versions) is this PC
    {"reference_text", "TEXT"}, // the dictation text it was corrected against; NULL in rows of older versions
    // What the pupil did: a whole dictation ('dictée', also every row of older versions), one with
    // gaps ('trous') or a review of their own mistakes ('révision').
    {"mode", "TEXT NOT NULL DEFAULT 'dictée'"},
    // What the correction was made with; NULL in rows of older versions (unknown).
    {"voice", "TEXT"},            // the reading voice's language code
    {"rules_version", "INTEGER"}, // the version of the correction rules
    // 1, or 2 for a pupil's second try at the same text, whose first_uid is the first try's uid.
    {"attempt", "INTEGER NOT NULL DEFAULT 1"},
    {"first_uid", "TEXT"},
    // The correction as the pupil saw it (JSON); NULL in rows of older versions.
    {"shown_correction", "TEXT"},
    // The dictation's words as the pupil's correction counted them (total_words counts tokens,
    // punctuation included, for the score); NULL for a result of an older version without its text.
    {"word_count", "INTEGER"},
}};

// One row per counted error of a result, in text order (ord from 0); ref or typed is "" for a
// word added or left out.
constexpr std::array<ColumnDefinition, 6> RESULT_ERRORS_COLUMNS = {{
    {"result_id", "INTEGER NOT NULL REFERENCES results (id)"},
    {"ord", "INTEGER NOT NULL"},
    {"category", "TEXT NOT NULL"},
    {"ref", "TEXT NOT NULL"},
    {"typed", "TEXT NOT NULL"},
    {"points", "REAL NOT NULL"},
}};

// The results not yet on the results server: a row is removed only once the server has committed
// the result, so a result is never lost whatever fails when. `conflict` is set (the time it was
// found, UTC) while the server holds another result under the same uid: the row then stays until
// someone settles it on the server.
constexpr std::array<ColumnDefinition, 2> OUTBOX_COLUMNS = {{
    {"result_id", "INTEGER PRIMARY KEY REFERENCES results (id)"},
    {"conflict", "TEXT"},
}};

// The pupil's typing not yet corrected, one row per class, dictation and trimmed first name, so a
// crash or a power cut loses nothing; cleared_at is set when the pupil erased it (kept 7 days).
constexpr std::array<ColumnDefinition, 6> DRAFTS_COLUMNS = {{
    {"class", "TEXT NOT NULL"},
    {"dictation", "TEXT NOT NULL"},
    {"name", "TEXT NOT NULL"},
    {"text", "TEXT NOT NULL"},
    {"updated_at", "TEXT NOT NULL"},
    {"cleared_at", "TEXT"},
}};

// Each pupil's words in review boxes: a word missed goes to box 1; right in a review, to the next
// box, each due later; box 0 is out of the boxes. A row is written by a review's correction only:
// a word missed since its updated_at (the results' date form) is back in box 1, due the next day,
// whatever its row says. `student` is the first name's search key.
constexpr std::array<ColumnDefinition, 5> REVIEW_WORDS_COLUMNS = {{
    {"student", "TEXT NOT NULL"},
    {"word", "TEXT NOT NULL"},
    {"box", "INTEGER NOT NULL"},
    {"due", "TEXT NOT NULL"}, // YYYY-MM-DD (UTC); "" once out
    {"updated_at", "TEXT NOT NULL"},
}};

constexpr std::array<TableDefinition, 6> SCHEMA = {{
    {"settings", SETTINGS_COLUMNS},
    {"results", RESULTS_COLUMNS},
    {"result_errors", RESULT_ERRORS_COLUMNS, "PRIMARY KEY (result_id, ord)"},
    {"outbox", OUTBOX_COLUMNS},
    {"drafts", DRAFTS_COLUMNS, "PRIMARY KEY (class, dictation, name)"},
    {"review_words", REVIEW_WORDS_COLUMNS, "PRIMARY KEY (student, word)"},
}};

// Results stored before they had a uid get one, and wait in the outbox like every new result, so
// a PC that joins a results server sends its history too. The index makes a uid unique.
void give_results_their_uid(SQLite::Database& db) {
    std::vector<long long> ids;
    SQLite::Statement missing(db, "SELECT id FROM results WHERE uid IS NULL ORDER BY id");
    while (missing.executeStep()) {
        ids.push_back(missing.getColumn(0).getInt64());
    }
    SQLite::Statement set_uid(db, "UPDATE results SET uid = ? WHERE id = ?");
    SQLite::Statement queue(db, "INSERT OR IGNORE INTO outbox (result_id) VALUES (?)");
    for (const long long id : ids) {
        set_uid.bind(1, new_result_uid());
        set_uid.bind(2, static_cast<std::int64_t>(id));
        set_uid.exec();
        set_uid.reset();
        queue.bind(1, static_cast<std::int64_t>(id));
        queue.exec();
        queue.reset();
    }
    db.exec("CREATE UNIQUE INDEX IF NOT EXISTS results_uid ON results (uid)");
}

// A uid is compared in lower case, here and on the results server: one written in capitals (by
// hand, or by another program) becomes lower case; one that would then be another result's gets a
// new uid and waits to be sent under it.
void lower_case_result_uids(SQLite::Database& db) {
    std::vector<std::pair<long long, std::string>> upper;
    SQLite::Statement rows(db, "SELECT id, uid FROM results WHERE uid IS NOT NULL AND uid <> lower(uid) ORDER BY id");
    while (rows.executeStep()) {
        upper.emplace_back(rows.getColumn(0).getInt64(), rows.getColumn(1).getString());
    }
    SQLite::Statement taken(db, "SELECT count(*) FROM results WHERE uid = lower(?)");
    SQLite::Statement set_uid(db, "UPDATE results SET uid = ? WHERE id = ?");
    SQLite::Statement queue(db, "INSERT OR IGNORE INTO outbox (result_id) VALUES (?)");
    for (const auto& [id, uid] : upper) {
        taken.bind(1, uid);
        taken.executeStep();
        const bool clash = taken.getColumn(0).getInt64() > 0;
        taken.reset();
        set_uid.bind(1, clash ? new_result_uid() : lower_case_uid(uid));
        set_uid.bind(2, static_cast<std::int64_t>(id));
        set_uid.exec();
        set_uid.reset();
        if (clash) {
            queue.bind(1, static_cast<std::int64_t>(id));
            queue.exec();
            queue.reset();
        }
    }
}

// Changes that adding a table or a column cannot express, each run once, in order, on a database
// whose user_version is below its number (after the missing tables and columns were added).
struct MigrationStep {
    int version;
    void (*run)(SQLite::Database& db);
};

constexpr std::array<MigrationStep, 2> STEPS = {{
    {2, give_results_their_uid},
    {3, lower_case_result_uids},
}};

std::string quoted(std::string_view identifier) {
    return "\"" + std::string(identifier) + "\"";
}

std::string create_statement(const TableDefinition& table) {
    std::string sql = "CREATE TABLE " + quoted(table.name) + " (";
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        sql += (i == 0 ? "" : ", ") + quoted(table.columns[i].name) + " " + std::string(table.columns[i].declaration);
    }
    if (!table.constraints.empty()) {
        sql += ", " + std::string(table.constraints);
    }
    return sql + ")";
}

// The column names of a table as it stands; empty when the table does not exist.
std::vector<std::string> existing_columns(SQLite::Database& db, std::string_view table) {
    SQLite::Statement info(db, "SELECT name FROM pragma_table_info(?)");
    info.bind(1, std::string(table));
    std::vector<std::string> names;
    while (info.executeStep()) {
        names.push_back(info.getColumn(0).getString());
    }
    return names;
}

bool has_column(const std::vector<std::string>& names, std::string_view column) {
    // SQLite compares column names without regard to ASCII case.
    return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
        return std::equal(name.begin(), name.end(), column.begin(), column.end(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
    });
}

// What the database lacks, as statements; empty when it is current.
std::vector<std::string> missing_parts(SQLite::Database& db) {
    std::vector<std::string> statements;
    for (const TableDefinition& table : SCHEMA) {
        const std::vector<std::string> names = existing_columns(db, table.name);
        if (names.empty()) {
            statements.push_back(create_statement(table));
            continue;
        }
        for (std::size_t i = 1; i < table.columns.size(); ++i) {
            const ColumnDefinition& column = table.columns[i];
            if (!has_column(names, column.name)) {
                statements.push_back("ALTER TABLE " + quoted(table.name) + " ADD COLUMN " + quoted(column.name) + " " +
                                     std::string(column.declaration));
            }
        }
    }
    return statements;
}

} // namespace

std::span<const TableDefinition> current_schema() {
    return SCHEMA;
}

void migrate_schema(SQLite::Database& db) {
    const int version = db.execAndGet("PRAGMA user_version").getInt();
    if (version >= SCHEMA_VERSION && missing_parts(db).empty()) {
        return;
    }
    // Looked at again inside the transaction, which holds the write lock: another copy may have
    // brought the file up to date meanwhile.
    SQLite::Transaction tx(db, SQLite::TransactionBehavior::IMMEDIATE);
    for (const std::string& statement : missing_parts(db)) {
        db.exec(statement);
    }
    const int stored = db.execAndGet("PRAGMA user_version").getInt();
    for (const MigrationStep& step : STEPS) {
        if (stored < step.version) {
            step.run(db);
        }
    }
    if (stored < SCHEMA_VERSION) {
        db.exec("PRAGMA user_version = " + std::to_string(SCHEMA_VERSION));
    }
    tx.commit();
}

} // namespace velora
