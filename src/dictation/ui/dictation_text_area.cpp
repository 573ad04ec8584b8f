#include "dictation/ui/dictation_text_area.h"

#include "base/ui/reading_font.h"
#include "base/ui/theme.h"
#include "text/utf8.h"

#include <QKeyEvent>

namespace velora {

DictationTextArea::DictationTextArea(QWidget* parent) : QTextEdit(parent) {
    setObjectName(QStringLiteral("dictation_text_entry"));
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setFont(verdana(20));
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // A dictation has no use for tab characters: Tab and Shift+Tab move on, as in any form.
    setTabChangesFocus(true);
    // A new text (emptied, replaced) starts with plain paragraphs: they get the line height back.
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (velora::line_height(document()) != line_height_) {
            set_line_height(document(), line_height_);
        }
    });
    // Not styled by the theme: its own colours, no border.
    setStyleSheet(QStringLiteral("QTextEdit { background-color: %1; color: %2; border: none; }")
                      .arg(theme_color(QStringLiteral("bg_color_text")).name(),
                           theme_color(QStringLiteral("text_color")).name()));
}

void DictationTextArea::set_reading_font(const QFont& font, int line_height_percent) {
    setFont(font);
    line_height_ = line_height_percent;
    set_line_height(document(), line_height_);
}

void DictationTextArea::focusInEvent(QFocusEvent* event) {
    QTextEdit::focusInEvent(event);
    Q_EMIT focus_changed(true);
}

void DictationTextArea::focusOutEvent(QFocusEvent* event) {
    QTextEdit::focusOutEvent(event);
    Q_EMIT focus_changed(false);
}

void DictationTextArea::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Undo) && !document()->isUndoAvailable()) {
        Q_EMIT nothing_to_undo();
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

QString DictationTextArea::typed_text() const {
    return QString::fromStdString(trim_white_space(toPlainText().toStdString()));
}

} // namespace velora
