#include "store/review_errors.h"

#include "store/sqlite_column.h"
#include "text/search_key.h"
#include "text/utf8.h"

#include <SQLiteCpp/Statement.h>

namespace velora {

std::vector<ReviewableError> reviewable_errors(const DatabaseFile& database, const std::string& student,
                                               const std::optional<std::string>& cls) {
    const std::string wanted = search_key(trim_white_space(student));
    std::vector<ReviewableError> out;
    if (wanted.empty()) {
        return out;
    }
    SQLite::Database db = open_database(database);
    SQLite::Statement query(db, "SELECT r.id, r.date, r.student, r.reference_text, e.category, e.ref "
                                "FROM result_errors AS e JOIN results AS r ON r.id = e.result_id "
                                "WHERE r.reference_text IS NOT NULL AND e.ref <> '' AND r.attempt = 1 "
                                "AND e.category IN ('accord', 'homophone', 'usage', 'accent') "
                                "AND (?1 IS NULL OR r.class = ?1) "
                                "ORDER BY r.id DESC, e.ord");
    if (cls) {
        query.bind(1, *cls);
    }
    while (query.executeStep()) {
        if (search_key(trim_white_space(text_of(query.getColumn(2)))) != wanted) {
            continue;
        }
        out.push_back({query.getColumn(0).getInt64(), text_of(query.getColumn(1)), text_of(query.getColumn(4)),
                       text_of(query.getColumn(5)), text_of(query.getColumn(3))});
    }
    return out;
}

} // namespace velora
