#include "store/review_boxes.h"

#include "store/sqlite_column.h"
#include "text/search_key.h"
#include "text/utf8.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

namespace velora {

namespace {

std::string student_key(const std::string& student) {
    return search_key(trim_white_space(student));
}

} // namespace

std::map<std::string, StoredWordBox> load_word_boxes(const DatabaseFile& database, const std::string& student) {
    std::map<std::string, StoredWordBox> out;
    const std::string key = student_key(student);
    if (key.empty()) {
        return out;
    }
    SQLite::Database db = open_database(database);
    SQLite::Statement query(db, "SELECT word, box, due, updated_at FROM review_words WHERE student = ?");
    query.bind(1, key);
    while (query.executeStep()) {
        StoredWordBox row{text_of(query.getColumn(0)), query.getColumn(1).getInt(), text_of(query.getColumn(2)),
                          text_of(query.getColumn(3))};
        out.emplace(row.word, std::move(row));
    }
    return out;
}

void store_word_boxes(const DatabaseFile& database, const std::string& student,
                      const std::vector<StoredWordBox>& boxes) {
    const std::string key = student_key(student);
    if (key.empty() || boxes.empty()) {
        return;
    }
    SQLite::Database db = open_database(database);
    SQLite::Transaction tx(db, SQLite::TransactionBehavior::IMMEDIATE);
    SQLite::Statement upsert(db, "INSERT OR REPLACE INTO review_words (student, word, box, due, updated_at) "
                                 "VALUES (?, ?, ?, ?, ?)");
    for (const StoredWordBox& row : boxes) {
        upsert.bind(1, key);
        upsert.bind(2, row.word);
        upsert.bind(3, row.box);
        upsert.bind(4, row.due);
        upsert.bind(5, row.updated_at);
        upsert.exec();
        upsert.reset();
    }
    tx.commit();
}

} // namespace velora
