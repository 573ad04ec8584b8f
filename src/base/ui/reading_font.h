#pragma once

#include <QFont>

class QTextDocument;

namespace velora {

// The font family made for readers with dyslexia (Debian's fonts-opendyslexic).
inline constexpr const char* DYSLEXIA_FONT_FAMILY = "OpenDyslexic";
// Its line height, in percent of the font's: 1.5 lines.
inline constexpr int DYSLEXIA_LINE_HEIGHT = 150;

// The font of the pupil's texts (text area, correction): Verdana, or OpenDyslexic.
QFont reading_font(int point_size, bool dyslexia);

// Gives every paragraph of `document` this line height (percent; 100 is the font's own) without
// adding a step to its undo history. Paragraphs typed afterwards take it from the one they split.
void set_line_height(QTextDocument* document, int percent);

// The line height of the document's first paragraph, in percent (100 when it has none of its own).
int line_height(const QTextDocument* document);

} // namespace velora
