#include "store/reading_settings.h"

#include "store/settings_store.h"

#include <algorithm>
#include <charconv>
#include <iostream>

namespace velora {

namespace {

// The stored texts of "Réécoute à la demande".
constexpr std::string_view REVIEW_ALLOWED = "autorisee";
constexpr std::string_view REVIEW_FORBIDDEN = "interdite";

// A decimal integer with an optional sign, the whole text, as the settings tab writes it.
std::optional<int> read_decimal(std::string_view text) {
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (begin != end && *begin == '+') {
        ++begin;
    }
    int value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (begin == end || ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

bool parse_pause(std::string_view text, ReadingSettings& into) {
    const std::optional<int> value = read_decimal(text);
    if (value) {
        into.pause_seconds = *value;
    }
    return value.has_value();
}

bool parse_reps(std::string_view text, ReadingSettings& into) {
    const std::optional<int> value = read_decimal(text);
    if (value) {
        into.read_repetitions = *value;
    }
    return value.has_value();
}

bool parse_lang(std::string_view text, ReadingSettings& into) {
    into.lang_code = std::string(text); // a code outside LANGUAGES is used as it is
    return true;
}

bool parse_slow(std::string_view text, ReadingSettings& into) {
    into.slow = text == "1"; // any other text, the empty one included, is off
    return true;
}

bool parse_bareme(std::string_view text, ReadingSettings& into) {
    const std::optional<MarkingScheme> scheme = marking_scheme_from_id(text);
    if (scheme) {
        into.bareme = *scheme;
    }
    return scheme.has_value();
}

bool parse_reecoute(std::string_view text, ReadingSettings& into) {
    if (text != REVIEW_ALLOWED && text != REVIEW_FORBIDDEN) {
        return false;
    }
    into.review_allowed = text == REVIEW_ALLOWED;
    return true;
}

const std::array<SettingRow, 6> TABLE = {{
    {ReadingSetting::pause, "pause", true, parse_pause,
     [](const ReadingSettings& s) {
         return std::to_string(s.pause_seconds);
     }},
    {ReadingSetting::reps, "reps", true, parse_reps,
     [](const ReadingSettings& s) {
         return std::to_string(s.read_repetitions);
     }},
    {ReadingSetting::lang, "lang", true, parse_lang,
     [](const ReadingSettings& s) {
         return s.lang_code;
     }},
    {ReadingSetting::slow, "slow", false, parse_slow,
     [](const ReadingSettings& s) {
         return std::string(s.slow ? "1" : "0");
     }},
    {ReadingSetting::bareme, "bareme", true, parse_bareme,
     [](const ReadingSettings& s) {
         return std::string(marking_scheme_id(s.bareme));
     }},
    {ReadingSetting::reecoute, "reecoute", true, parse_reecoute,
     [](const ReadingSettings& s) {
         return std::string(s.review_allowed ? REVIEW_ALLOWED : REVIEW_FORBIDDEN);
     }},
}};

} // namespace

const std::array<SettingRow, 6>& reading_setting_table() {
    return TABLE;
}

const SettingRow& setting_row(ReadingSetting setting) {
    return TABLE[static_cast<std::size_t>(setting)];
}

std::optional<ReadingSettings> with_setting_text(ReadingSettings current, ReadingSetting setting,
                                                 std::string_view text) {
    if (!setting_row(setting).parse(text, current)) {
        return std::nullopt;
    }
    return current;
}

ReadingSettings read_reading_settings(const StoredSettings& stored_settings) {
    ReadingSettings settings;
    for (const SettingRow& row : TABLE) {
        const std::optional<std::string> stored = stored_settings.get_stored(std::string(row.key));
        if (!stored || (row.empty_is_default && stored->empty())) {
            continue;
        }
        if (!row.parse(*stored, settings)) {
            std::cout << "[⚠️] Réglage « " << row.key << " » illisible (« " << *stored
                      << " ») : valeur par défaut " << row.format(ReadingSettings{}) << " utilisée." << std::endl;
        }
    }
    return settings;
}

ReadingSettings read_reading_settings(const DatabaseFile& database) {
    return read_reading_settings(StoredSettings::read(database));
}

void store_reading_setting(const DatabaseFile& database, ReadingSetting setting, const ReadingSettings& settings) {
    const SettingRow& row = setting_row(setting);
    set_setting(database, std::string(row.key), row.format(settings));
}

std::optional<int> parse_teacher_lock_minutes(std::string_view text) {
    const std::optional<int> minutes = read_decimal(text);
    if (!minutes || *minutes < TEACHER_LOCK_MIN_MINUTES || *minutes > TEACHER_LOCK_MAX_MINUTES) {
        return std::nullopt;
    }
    return minutes;
}

int read_teacher_lock_minutes(const StoredSettings& stored) {
    const std::optional<std::string> text = stored.get_stored(std::string(TEACHER_LOCK_KEY));
    if (!text || text->empty()) {
        return TEACHER_LOCK_DEFAULT_MINUTES;
    }
    return parse_teacher_lock_minutes(*text).value_or(TEACHER_LOCK_DEFAULT_MINUTES);
}

int read_teacher_lock_minutes(const DatabaseFile& database) {
    return read_teacher_lock_minutes(StoredSettings::read(database));
}

void store_teacher_lock_minutes(const DatabaseFile& database, int minutes) {
    set_setting(database, std::string(TEACHER_LOCK_KEY),
                std::to_string(std::clamp(minutes, TEACHER_LOCK_MIN_MINUTES, TEACHER_LOCK_MAX_MINUTES)));
}

} // namespace velora
