#pragma once

#include "store/database.h"

#include <optional>
#include <string>

namespace velora {

// The class and dictation last picked in the student tab on this PC, picked again at the next
// start. A setting of the window, kept in the settings table beside the text size.
struct LastChoice {
    std::string cls;       // the class folder name
    std::string dictation; // the dictation's file name, with its ".txt"

    bool operator==(const LastChoice&) const = default;
};

// The stored choice; nullopt when none was stored. Throws SQLite::Exception.
std::optional<LastChoice> read_last_choice(const DatabaseFile& database);
// Stores it in place of the last one. Throws SQLite::Exception.
void store_last_choice(const DatabaseFile& database, const LastChoice& choice);

} // namespace velora
