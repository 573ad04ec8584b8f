#pragma once

#include "store/database.h"

namespace velora {

// How the pupil's text shows: the size of the text area and of the correction view, and the font
// made for readers with dyslexia. Kept in the settings table under "text_size" and "dyslexia_font".
inline constexpr int TEXT_SIZE_MIN = 14;
inline constexpr int TEXT_SIZE_MAX = 32;
inline constexpr int TEXT_SIZE_STEP = 2;
inline constexpr int DEFAULT_TEXT_SIZE = 20;
inline constexpr const char* TEXT_SIZE_KEY = "text_size";
inline constexpr const char* DYSLEXIA_FONT_KEY = "dyslexia_font";

struct DisplaySettings {
    int text_size = DEFAULT_TEXT_SIZE; // points
    bool dyslexia_font = false;

    bool operator==(const DisplaySettings&) const = default;
};

// `size` moved by `steps` steps, kept within TEXT_SIZE_MIN..TEXT_SIZE_MAX.
int text_size_after(int size, int steps);

// The stored settings; a missing row or a text that does not read is the default, a size out of
// range is brought within it. Throws SQLite::Exception.
DisplaySettings read_display_settings(const DatabaseFile& database);

// Store one setting ("1"/"0" for the font). Throw SQLite::Exception.
void store_text_size(const DatabaseFile& database, int size);
void store_dyslexia_font(const DatabaseFile& database, bool on);

} // namespace velora
