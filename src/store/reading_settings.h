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

} // namespace velora
