#pragma once

#include "store/database.h"

#include "base/constants.h"
#include "store/marking_scheme.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velora {

// The settings of the settings tab: the four reading settings, the marking scheme of the
// correction and whether the pupil may hear sentences again. A value that was never stored is its default, the
// program's constant.
struct ReadingSettings {
    int pause_seconds = DEFAULT_PAUSE;
    int read_repetitions = READ_REPETITIONS;
    std::string lang_code = std::string(DEFAULT_LANG);
    bool slow = DEFAULT_SLOW;
    MarkingScheme bareme = DEFAULT_MARKING_SCHEME;
    // "Réécoute à la demande": the pupil may hear a sentence again (repeat, previous, next).
    bool review_allowed = true;

    bool operator==(const ReadingSettings&) const = default;
};

enum class ReadingSetting { pause, reps, lang, slow, bareme, reecoute };

// One row of the settings table: the key a setting is stored under, how its stored text
// reads and how its value is written. The store, the settings tab and velora-cli all go through it.
struct SettingRow {
    ReadingSetting setting;
    std::string_view key;
    bool empty_is_default; // an empty stored text counts as no row (every setting but slow)
    // Reads a stored text into `into`; false when it does not read, and `into` is left as it was.
    bool (*parse)(std::string_view text, ReadingSettings& into);
    // The stored text of the setting's value in `from`.
    std::string (*format)(const ReadingSettings& from);
};

// The settings table, in ReadingSetting order.
const std::array<SettingRow, 6>& reading_setting_table();
const SettingRow& setting_row(ReadingSetting setting);

// `current` with one setting read from `text` as the table reads it; nullopt when it does not read.
std::optional<ReadingSettings> with_setting_text(ReadingSettings current, ReadingSetting setting,
                                                 std::string_view text);

// Every setting of the table from the settings table. A missing row, a NULL value and (but for slow)
// an empty text give the default; a text that does not read gives it too, with one diagnostic
// line on stdout. Throws SQLite::Exception.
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
