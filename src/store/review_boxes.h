#pragma once

#include "store/database.h"

#include <map>
#include <string>
#include <vector>

namespace velora {

// A pupil's word as a review's correction left it (the `review_words` table).
struct StoredWordBox {
    std::string word;
    int box = 1;            // 1 to 4; 0 once out of the boxes
    std::string due;        // YYYY-MM-DD (UTC); "" once out
    std::string updated_at; // the date of the review result that set it, in the results' form
    bool operator==(const StoredWordBox&) const = default;
};

// The rows of `student` (the first name, compared without regard to case or accents), by word.
// Throws SQLite::Exception.
std::map<std::string, StoredWordBox> load_word_boxes(const DatabaseFile& database, const std::string& student);

// Writes `boxes` for `student` in place of their rows with the same words, in one transaction.
// Throws SQLite::Exception.
void store_word_boxes(const DatabaseFile& database, const std::string& student,
                      const std::vector<StoredWordBox>& boxes);

} // namespace velora
