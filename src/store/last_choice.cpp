/*
 * Keeps the student tab's last class and dictation as two rows of the settings table, written and
 * read together.
 */
#include "store/last_choice.h"

#include "store/settings_store.h"

namespace velora {

namespace {

constexpr const char* LAST_CLASS_KEY = "student_last_class";
constexpr const char* LAST_DICTATION_KEY = "student_last_dictation";

} // namespace

std::optional<LastChoice> read_last_choice(const DatabaseFile& database) {
    const StoredSettings stored = StoredSettings::read(database);
    std::optional<std::string> cls = stored.get_stored(LAST_CLASS_KEY);
    // The class decides whether there is a choice at all; a class without a stored dictation still
    // gives one, with an empty dictation.
    if (!cls) {
        return std::nullopt;
    }
    return LastChoice{std::move(*cls), stored.get_stored(LAST_DICTATION_KEY).value_or(std::string())};
}

void store_last_choice(const DatabaseFile& database, const LastChoice& choice) {
    set_setting(database, LAST_CLASS_KEY, choice.cls);
    set_setting(database, LAST_DICTATION_KEY, choice.dictation);
}

} // namespace velora
