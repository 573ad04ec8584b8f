#pragma once

#include <SQLiteCpp/Database.h>

#include <span>
#include <string_view>

namespace velora {

// The schema this program reads and writes, in one place. A later table or column is one more
// entry here; a change that adding a column cannot express gets its step in migration.cpp and a
// higher SCHEMA_VERSION.
struct ColumnDefinition {
    std::string_view name;
    std::string_view declaration; // type and constraints, as in CREATE TABLE
};

struct TableDefinition {
    std::string_view name;
    std::span<const ColumnDefinition> columns; // in table order; the first is the key, never added later
    std::string_view constraints = {};         // table constraints, as in CREATE TABLE (a composite key)
};

// PRAGMA user_version of a database brought up to date by this program.
inline constexpr int SCHEMA_VERSION = 4;

std::span<const TableDefinition> current_schema();

// Brings the database to the current schema inside one transaction: creates the missing tables
// and adds their missing columns (ALTER TABLE ... ADD COLUMN, existing rows get NULL or the column's default), runs the
// steps of the versions the file has not seen yet (version 2: every result gets its uid and waits
// in the outbox; version 3: uids in lower case; version 4: results get their word count from
// their dictation text), then records SCHEMA_VERSION. Existing rows are never dropped, and a
// step only fills the columns it brought; a database that is already current is not written at all. A database of a
// newer version keeps its number. Throws SQLite::Exception; on failure nothing is changed.
void migrate_schema(SQLite::Database& db);

} // namespace velora
