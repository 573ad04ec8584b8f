#include "store/sqlite_column.h"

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

} // namespace velora
