/*
 * Turns the text size and font rows of the settings table into a DisplaySettings and writes each
 * back on its own, with the size limits applied on reading and on stepping.
 */
#include "store/display_settings.h"

#include "store/settings_store.h"

#include <algorithm>
#include <charconv>

namespace velora {

int text_size_after(int size, int steps) {
    // From 31, one step up gives 33, brought back to 32.
    return std::clamp(size + steps * TEXT_SIZE_STEP, TEXT_SIZE_MIN, TEXT_SIZE_MAX);
}

DisplaySettings read_display_settings(const DatabaseFile& database) {
    const StoredSettings stored = StoredSettings::read(database);
    DisplaySettings settings;
    if (const auto size = stored.get_stored(TEXT_SIZE_KEY)) {
        int value = 0;
        const auto [end, error] = std::from_chars(size->data(), size->data() + size->size(), value);
        // The whole text must be a number: "18pt" stops early and keeps the default 20, while "40"
        // reads and becomes 32.
        if (error == std::errc() && end == size->data() + size->size()) {
            settings.text_size = std::clamp(value, TEXT_SIZE_MIN, TEXT_SIZE_MAX);
        }
    }
    // A missing row compares unequal to "1", so the font is then off.
    settings.dyslexia_font = stored.get_stored(DYSLEXIA_FONT_KEY) == "1";
    return settings;
}

void store_text_size(const DatabaseFile& database, int size) {
    set_setting(database, TEXT_SIZE_KEY, static_cast<long long>(size));
}

void store_dyslexia_font(const DatabaseFile& database, bool on) {
    set_setting(database, DYSLEXIA_FONT_KEY, std::string(on ? "1" : "0"));
}

} // namespace velora
