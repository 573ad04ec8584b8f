#pragma once

#include "base/status_tone.h"

#include <QColor>
#include <QFont>
#include <QString>

class QApplication;
class QFrame;
class QLabel;
class QWidget;

namespace velora {

// The dark theme's palette: every colour a widget, a style sheet or a chart uses is one of these
// roles, so a colour is chosen here and nowhere else.
enum class ThemeRole {
    window,           // the window's background
    frame,            // frames and the charts' background
    text_box,         // text areas
    panel,            // the tabs' side panels
    table,            // the results table and its frame
    control,          // small buttons, table headers, entries
    control_hover,    // a control under the mouse, grid lines, the hovered row
    control_border,   // a control's border
    disabled_control, // a disabled small button's border
    text,             // ordinary text
    muted,            // disabled text, placeholders
    faint,            // text of a disabled small button
    heading,          // titles and the reading indicator
    info,             // the status line's normal colour, section headings
    notice,           // a login failure, in a soft tone
    link,             // a web address
    accent,           // buttons, menus, the selected tab, focus rings
    accent_hover,     // an accent control under the mouse
    busy,             // work goes on; the pupil's encouragement
    done,             // work done; the right form beside a mistake
    error,            // a failure on the status line
    danger,           // stop and log-out buttons; a misspelt word's background
    danger_hover,
    danger_disabled,
    positive, // the buttons that correct and save
    positive_hover,
    positive_disabled,
    warning_panel, // the lock banner of the settings tab
    warning_text,
    missing,      // a forgotten word's background; the support tab's title
    extra,        // a word the pupil added
    on_mistake,   // text on a misspelt word
    on_missing,   // text on a forgotten word
    support_card, // the support tab's card
    support_card_text,
    word_tag,    // the small label under a wrong word that names its kind of error
    on_word_tag, // its text
    group_heard, // a phrase group the pupil has heard
};

// A role's colour, and the same as "#RRGGBB" for style sheets and rich text.
QColor theme_color(ThemeRole role);
QString theme_hex(ThemeRole role);

// The colours of a chart's series, one per bar, repeating after the last.
QColor chart_series_color(int index);

// The four names the first version's theme used: "fg_color" (frames), "bg_color" (window),
// "bg_color_text" (text boxes), "text_color".
inline constexpr const char* THEME_FG_COLOR = "#2B2B2B";
inline constexpr const char* THEME_BG_COLOR = "#242424";
inline constexpr const char* THEME_BG_COLOR_TEXT = "#1D1E1E";
inline constexpr const char* THEME_TEXT_COLOR = "#DCE4EE";
inline constexpr const char* THEME_ACCENT = "#1F6AA5";
inline constexpr const char* THEME_ACCENT_HOVER = "#144870";

// The colour of each status tone: busy while work goes on, done, info (the status line's normal
// colour), error.
QColor tone_color(StatusTone tone);

// A status label's text colour for a tone.
void set_tone(QLabel* label, StatusTone tone);

// Fusion style, dark palette, and the stylesheet for rounded frames, buttons, menus and entries.
// Call once, before any window exists.
void apply_dark_theme(QApplication& app);

// The colour for widgets the theme does not style; "white" for any other name.
QColor theme_color(const QString& element);

// Verdana at a point size (DejaVu Sans stands in where Verdana is not installed).
QFont verdana(int point_size, bool bold = false);

// A frame in the theme's frame colour with rounded corners (radius 0 for square corners).
QFrame* make_rounded_frame(QWidget* parent, int radius,
                           const QString& background = QString::fromLatin1(THEME_FG_COLOR));

// Sets a label's text colour without touching the rest of its look.
void set_text_color(QLabel* label, const QString& color);
void set_text_color(QLabel* label, ThemeRole role);

} // namespace velora
