#pragma once

#include "store/database.h"

#include "base/constants.h"
#include "store/marking_scheme.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velora {

// The settings of the settings tab: the four reading settings, the marking scheme of the
// correction and whether the pupil may hear sentences again. A value that was never stored is its default, the
// program's constant.
struct ReadingSettings {
    int pause_seconds = DEFAULT_PAUSE;
    int read_repetitions = READ_REPETITIONS;
    std::string lang_code = std::string(DEFAULT_LANG);
    bool slow = DEFAULT_SLOW;
    MarkingScheme marking_scheme = DEFAULT_MARKING_SCHEME;
    // "Réécoute à la demande": the pupil may hear a sentence again (repeat, previous, next).
    bool review_allowed = true;
    // "Lecture par groupes de mots": each sentence read in phrase groups, the pause between them.
    bool phrase_groups = false;
    // "Deuxième essai": after a correction the pupil may correct their own text once more.
    bool second_try = true;

    bool operator==(const ReadingSettings&) const = default;
};

enum class ReadingSetting { pause, reps, lang, slow, marking_scheme, review_allowed, groupes, second_try };

// The range a hand-edited file cannot take a setting out of: more readings or a longer pause would
// make a dictation that never ends or stalls.
inline constexpr int MIN_READ_REPETITIONS = 1;
inline constexpr int MAX_READ_REPETITIONS = 10;
inline constexpr int MIN_PAUSE_SECONDS = 0;
inline constexpr int MAX_PAUSE_SECONDS = 60;
// A language code is a tag such as "fr-ca": letters, digits and hyphens, a letter first.
inline constexpr std::size_t MAX_LANG_CODE_LENGTH = 35;

// How a stored text reads.
enum class SettingText {
    read,         // the value is in use
    unreadable,   // not a text of the setting
    out_of_range, // a value the program does not use
};

// One row of the settings table: the key a setting is stored under, how its stored text
// reads and how its value is written. The store, the settings tab and velora-cli all go through it.
struct SettingRow {
    ReadingSetting setting;
    std::string_view key;
    std::string_view label; // its name in the settings tab, for messages
    bool empty_is_default;  // an empty stored text counts as no row (every setting but slow)
    // Reads a stored text into `into`; `into` is left as it was unless the text reads.
    SettingText (*parse)(std::string_view text, ReadingSettings& into);
    // The stored text of the setting's value in `from`.
    std::string (*format)(const ReadingSettings& from);
};

// The settings table, in ReadingSetting order.
const std::array<SettingRow, 8>& reading_setting_table();
const SettingRow& setting_row(ReadingSetting setting);

// `current` with one setting read from `text` as the table reads it; nullopt when it does not read
// or is out of range.
std::optional<ReadingSettings> with_setting_text(ReadingSettings current, ReadingSetting setting,
                                                 std::string_view text);

// A stored setting that could not be used, so its default is in use instead.
struct SettingReset {
    ReadingSetting setting;
    std::string stored; // the stored text
    SettingText why;    // unreadable or out_of_range

    bool operator==(const SettingReset&) const = default;
};

// The settings as read, with the ones that were reset to their default, in table order.
struct CheckedReadingSettings {
    ReadingSettings settings;
    std::vector<SettingReset> resets;
};

// The French line for a reset: « Réglage « Répétitions » hors limites (2000000000) : valeur par
// défaut (3) reprise. » A long stored text is shortened.
std::string setting_reset_text(const SettingReset& reset);
// Every reset's line, joined by a space; "" without any.
std::string setting_resets_text(const std::vector<SettingReset>& resets);

// Every setting of the table from the settings table. A missing row, a NULL value and (but for slow)
// an empty text give the default, silently; a text that does not read or is out of range gives
// it too, listed among the resets. Throws SQLite::Exception.
CheckedReadingSettings read_checked_reading_settings(const DatabaseFile& database);
// The same without the list of resets.
ReadingSettings read_reading_settings(const DatabaseFile& database);

// Stores one setting of `settings` under its key. Throws SQLite::Exception.
void store_reading_setting(const DatabaseFile& database, ReadingSetting setting, const ReadingSettings& settings);

class StoredSettings;

// "Verrouillage après … min": the teacher area locks itself after that many minutes without the
// teacher's input. Stored in the settings table beside the others; only the teacher tab reads
// it, so the live reading settings do not carry it.
inline constexpr std::string_view TEACHER_LOCK_KEY = "verrouillage";
inline constexpr int TEACHER_LOCK_DEFAULT_MINUTES = 10;
inline constexpr int TEACHER_LOCK_MIN_MINUTES = 1;
inline constexpr int TEACHER_LOCK_MAX_MINUTES = 60;

// The minutes a stored text gives; nullopt when it is not a whole number from 1 to 60.
std::optional<int> parse_teacher_lock_minutes(std::string_view text);
// The stored delay; the default when there is none or it does not read. Throws SQLite::Exception.
int read_teacher_lock_minutes(const StoredSettings& stored);
int read_teacher_lock_minutes(const DatabaseFile& database);
// Stores the delay, brought within 1 to 60 minutes. Throws SQLite::Exception.
void store_teacher_lock_minutes(const DatabaseFile& database, int minutes);

} // namespace velora
