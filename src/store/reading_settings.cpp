/*
 * Turns the texts kept in the settings store into typed values and back. Each row of one table
 * pairs a parser with a formatter, and reading, storing and message building go through those
 * rows. A read starts from the defaults and lets a parser overwrite a field when its text is
 * acceptable, so a bad text costs that one setting and is reported beside the result. The teacher
 * lock delay stays outside the table, with its own key and range, but shares the decimal reader.
 */
#include "store/reading_settings.h"

#include "store/settings_store.h"

#include <algorithm>
#include <charconv>

namespace velora {

namespace {

// The stored texts of "Réécoute à la demande".
constexpr std::string_view REVIEW_ALLOWED = "autorisee";
constexpr std::string_view REVIEW_FORBIDDEN = "interdite";

// A decimal integer with an optional sign, the whole text, as the settings tab writes it.
std::optional<int> read_decimal(std::string_view text) {
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // std::from_chars takes a minus sign but not a plus, so a leading plus is stepped over here:
    // "+5" gives 5.
    if (begin != end && *begin == '+') {
        ++begin;
    }
    int value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // The whole text must be consumed, so "12s" and " 12" give nullopt. A number too big for int
    // does too, and parse_int_in then reports it as unreadable, not as out_of_range.
    if (begin == end || ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

// Both bounds are allowed values: with 0 to 60, "60" is read and "61" is out_of_range. `into` is
// written after both checks, so a caller keeps the value already there when the text is refused.
SettingText parse_int_in(std::string_view text, int low, int high, int& into) {
    const std::optional<int> value = read_decimal(text);
    if (!value) {
        return SettingText::unreadable;
    }
    if (*value < low || *value > high) {
        return SettingText::out_of_range;
    }
    into = *value;
    return SettingText::read;
}

SettingText parse_pause(std::string_view text, ReadingSettings& into) {
    return parse_int_in(text, MIN_PAUSE_SECONDS, MAX_PAUSE_SECONDS, into.pause_seconds);
}

SettingText parse_reps(std::string_view text, ReadingSettings& into) {
    return parse_int_in(text, MIN_READ_REPETITIONS, MAX_READ_REPETITIONS, into.read_repetitions);
}

bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A code outside LANGUAGES is used as it is (the speech engine picks its closest voice), as long
// as it looks like a language tag: it goes into the engine's voice name and the speech server's URL.
SettingText parse_lang(std::string_view text, ReadingSettings& into) {
    // The empty check comes first because front() on an empty view is undefined. "fr-ca" passes;
    // "fr_CA" fails on the underscore and "1fr" on its first character.
    const bool tag = !text.empty() && text.size() <= MAX_LANG_CODE_LENGTH && is_ascii_letter(text.front()) &&
                     std::all_of(text.begin(), text.end(),
                                 [](char c) { return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '-'; });
    if (!tag) {
        return SettingText::unreadable;
    }
    into.lang_code = std::string(text);
    return SettingText::read;
}

SettingText parse_slow(std::string_view text, ReadingSettings& into) {
    into.slow = text == "1"; // any other text, the empty one included, is off
    return SettingText::read;
}

SettingText parse_marking_scheme(std::string_view text, ReadingSettings& into) {
    const std::optional<MarkingScheme> scheme = marking_scheme_from_id(text);
    if (!scheme) {
        return SettingText::unreadable;
    }
    into.marking_scheme = *scheme;
    return SettingText::read;
}

SettingText parse_review_allowed(std::string_view text, ReadingSettings& into) {
    if (text != REVIEW_ALLOWED && text != REVIEW_FORBIDDEN) {
        return SettingText::unreadable;
    }
    into.review_allowed = text == REVIEW_ALLOWED;
    return SettingText::read;
}

SettingText parse_groupes(std::string_view text, ReadingSettings& into) {
    if (text != "1" && text != "0") {
        return SettingText::unreadable;
    }
    into.phrase_groups = text == "1";
    return SettingText::read;
}

SettingText parse_second_try(std::string_view text, ReadingSettings& into) {
    if (text != "1" && text != "0") {
        return SettingText::unreadable;
    }
    into.second_try = text == "1";
    return SettingText::read;
}

// The rows must stand in the order of the ReadingSetting enumerators, because setting_row uses the
// enumerator's value as the index: second_try is 7 and must be the eighth row. A new setting needs
// its enumerator, its row and the array size changed together. If a key changes, values stored
// under the old one are no longer found.
const std::array<SettingRow, 8> TABLE = {{
    {ReadingSetting::pause, "pause", "Pause", true, parse_pause,
     [](const ReadingSettings& s) {
         return std::to_string(s.pause_seconds);
     }},
    {ReadingSetting::reps, "reps", "Répétitions", true, parse_reps,
     [](const ReadingSettings& s) {
         return std::to_string(s.read_repetitions);
     }},
    {ReadingSetting::lang, "lang", "Accent/Langue", true, parse_lang,
     [](const ReadingSettings& s) {
         return s.lang_code;
     }},
    {ReadingSetting::slow, "slow", "Lecture lente", false, parse_slow,
     [](const ReadingSettings& s) {
         return std::string(s.slow ? "1" : "0");
     }},
    {ReadingSetting::marking_scheme, "bareme", "Barème", true, parse_marking_scheme,
     [](const ReadingSettings& s) {
         return std::string(marking_scheme_id(s.marking_scheme));
     }},
    {ReadingSetting::review_allowed, "reecoute", "Réécoute à la demande", true, parse_review_allowed,
     [](const ReadingSettings& s) {
         return std::string(s.review_allowed ? REVIEW_ALLOWED : REVIEW_FORBIDDEN);
     }},
    {ReadingSetting::groupes, "groupes", "Lecture par groupes de mots", true, parse_groupes,
     [](const ReadingSettings& s) {
         return std::string(s.phrase_groups ? "1" : "0");
     }},
    {ReadingSetting::second_try, "deuxieme_essai", "Deuxième essai", true, parse_second_try,
     [](const ReadingSettings& s) {
         return std::string(s.second_try ? "1" : "0");
     }},
}};

// A stored text as a message shows it: at most 40 bytes, cut between two UTF-8 characters.
std::string shown_text(const std::string& text) {
    constexpr std::size_t LIMIT = 40;
    if (text.size() <= LIMIT) {
        return text;
    }
    std::size_t cut = LIMIT;
    // text[cut] is the first byte left out. A byte of the form 10xxxxxx continues a character, so
    // the cut moves back until it stands before a lead byte: with a two-byte é at bytes 39 and 40,
    // cut goes from 40 to 39 and the é is dropped whole.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return text.substr(0, cut) + "…";
}

} // namespace

const std::array<SettingRow, 8>& reading_setting_table() {
    return TABLE;
}

const SettingRow& setting_row(ReadingSetting setting) {
    return TABLE[static_cast<std::size_t>(setting)];
}

// Works on its own copy of the settings, taken by value, so the caller's object stays unchanged
// whether or not the text reads.
std::optional<ReadingSettings> with_setting_text(ReadingSettings current, ReadingSetting setting,
                                                 std::string_view text) {
    if (setting_row(setting).parse(text, current) != SettingText::read) {
        return std::nullopt;
    }
    return current;
}

std::string setting_reset_text(const SettingReset& reset) {
    const SettingRow& row = setting_row(reset.setting);
    const std::string found = reset.why == SettingText::out_of_range
                                  ? " hors limites (" + shown_text(reset.stored) + ")"
                                  : " illisible (« " + shown_text(reset.stored) + " »)";
    // The default is formatted from a fresh ReadingSettings through the same row, so the message
    // follows the constants without a second list of defaults.
    return "Réglage « " + std::string(row.label) + " »" + found + " : valeur par défaut (" +
           row.format(ReadingSettings{}) + ") reprise.";
}

std::string setting_resets_text(const std::vector<SettingReset>& resets) {
    std::string text;
    for (const SettingReset& reset : resets) {
        text += (text.empty() ? "" : " ") + setting_reset_text(reset);
    }
    return text;
}

CheckedReadingSettings check_reading_settings(const StoredSettings& stored_settings) {
    CheckedReadingSettings checked;
    for (const SettingRow& row : TABLE) {
        const std::optional<std::string> stored = stored_settings.get_stored(std::string(row.key));
        // An absent text is skipped without a reset. An empty one is too, except for slow, whose
        // row has the flag off: there it goes to the parser and means off, whatever DEFAULT_SLOW
        // is.
        if (!stored || (row.empty_is_default && stored->empty())) {
            continue;
        }
        // The parser writes straight into the result. On a refusal the field still holds the
        // default from construction, so no step is needed to restore it.
        const SettingText read = row.parse(*stored, checked.settings);
        if (read != SettingText::read) {
            checked.resets.push_back({row.setting, *stored, read});
        }
    }
    return checked;
}

ReadingSettings read_reading_settings(const StoredSettings& stored_settings) {
    return check_reading_settings(stored_settings).settings;
}

CheckedReadingSettings read_checked_reading_settings(const DatabaseFile& database) {
    return check_reading_settings(StoredSettings::read(database));
}

ReadingSettings read_reading_settings(const DatabaseFile& database) {
    return read_reading_settings(StoredSettings::read(database));
}

// Writes the value as it is, without a range check; a pause of 61 would be stored and then
// reported as out_of_range at the next read.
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

// Clamps where the read does not: 90 is stored as 60, while a text "90" already in the store is
// read as the default of 10.
void store_teacher_lock_minutes(const DatabaseFile& database, int minutes) {
    set_setting(database, std::string(TEACHER_LOCK_KEY),
                std::to_string(std::clamp(minutes, TEACHER_LOCK_MIN_MINUTES, TEACHER_LOCK_MAX_MINUTES)));
}

} // namespace velora
