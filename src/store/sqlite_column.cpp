#include "store/sqlite_column.h"

#include "store/results_store.h"

namespace velora {

std::string text_of(const SQLite::Column& column) {
    return std::string(column.getText(), static_cast<std::size_t>(column.getBytes()));
}

std::optional<std::string> optional_text_of(const SQLite::Column& column) {
    if (column.isNull()) {
        return std::nullopt;
    }
    return text_of(column);
}

std::optional<std::int64_t> count_of(const SQLite::Column& column) {
    if (column.isNull()) {
        return std::nullopt;
    }
    return column.getInt64();
}

std::string first_score_sql() {
    return "(SELECT f.score FROM results AS f WHERE f.uid = results.first_uid)";
}

void read_try(SQLite::Statement& statement, int first, ResultRow& into) {
    const SQLite::Column mode = statement.getColumn(first);
    into.mode = mode.isNull() ? std::string(RESULT_MODE_DICTATION) : text_of(mode);
    const std::optional<std::int64_t> attempt = count_of(statement.getColumn(first + 1));
    into.attempt = attempt && *attempt >= 1 && *attempt <= MAX_RESULT_ATTEMPTS ? *attempt : 1;
    into.first_score = count_of(statement.getColumn(first + 2));
}

} // namespace velora
