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

// The dark theme's colours.
inline constexpr const char* THEME_FG_COLOR = "#2B2B2B";      // frames
inline constexpr const char* THEME_BG_COLOR = "#242424";      // window
inline constexpr const char* THEME_BG_COLOR_TEXT = "#1D1E1E"; // text boxes
inline constexpr const char* THEME_TEXT_COLOR = "#DCE4EE";
inline constexpr const char* THEME_ACCENT = "#1F6AA5";
inline constexpr const char* THEME_ACCENT_HOVER = "#144870";

// The colour of each status tone: "#F7DC6F" while work goes on, "#2ECC71" when done, "#9CCCF6"
// for information (the status line's normal colour), "#FF6B6B" for errors.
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

} // namespace velora
