#include "store/migration.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace velora {

namespace {

constexpr std::array<ColumnDefinition, 2> SETTINGS_COLUMNS = {{
    {"key", "TEXT PRIMARY KEY"},
    {"value", "TEXT"},
}};

constexpr std::array<ColumnDefinition, 11> RESULTS_COLUMNS = {{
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
    {"reference_text", "TEXT"}, // the dictation text it was corrected against; NULL in rows of older versions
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

constexpr std::array<TableDefinition, 3> SCHEMA = {{
    {"settings", SETTINGS_COLUMNS},
    {"results", RESULTS_COLUMNS},
    {"result_errors", RESULT_ERRORS_COLUMNS, "PRIMARY KEY (result_id, ord)"},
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
    if (db.execAndGet("PRAGMA user_version").getInt() < SCHEMA_VERSION) {
        db.exec("PRAGMA user_version = " + std::to_string(SCHEMA_VERSION));
    }
    tx.commit();
}

} // namespace velora
