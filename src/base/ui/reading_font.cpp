#include "base/ui/reading_font.h"

#include "base/ui/theme.h"

#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace velora {

QFont reading_font(int point_size, bool dyslexia) {
    if (!dyslexia) {
        return verdana(point_size);
    }
    QFont font(QString::fromLatin1(DYSLEXIA_FONT_FAMILY), point_size);
    font.setFamilies(
        {QString::fromLatin1(DYSLEXIA_FONT_FAMILY), QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Color Emoji")});
    return font;
}

int line_height(const QTextDocument* document) {
    const QTextBlockFormat format = document->firstBlock().blockFormat();
    if (format.lineHeightType() != QTextBlockFormat::ProportionalHeight) {
        return 100;
    }
    return static_cast<int>(format.lineHeight());
}

void set_line_height(QTextDocument* document, int percent) {
    QTextBlockFormat format;
    format.setLineHeight(percent, QTextBlockFormat::ProportionalHeight);
    QTextCursor all(document);
    const bool history_empty = !document->isUndoAvailable();
    if (!history_empty) {
        // Part of the pupil's last step, not a step of its own that Ctrl+Z would have to go through.
        all.joinPreviousEditBlock();
    } else {
        all.beginEditBlock();
    }
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(format);
    all.endEditBlock();
    if (history_empty) {
        // A history just emptied (a new text) stays empty: this is no step of the pupil's.
        document->clearUndoRedoStacks(QTextDocument::UndoStack);
    }
}

} // namespace velora
