#include "dictation/ui/dictation_text_area.h"

#include "app/ui/theme.h"
#include "text/utf8.h"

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
    // Not styled by the theme: its own colours, no border.
    setStyleSheet(QStringLiteral("QTextEdit { background-color: %1; color: %2; border: none; }")
                      .arg(theme_color(QStringLiteral("bg_color_text")).name(),
                           theme_color(QStringLiteral("text_color")).name()));
}

void DictationTextArea::focusInEvent(QFocusEvent* event) {
    QTextEdit::focusInEvent(event);
    Q_EMIT focus_changed(true);
}

void DictationTextArea::focusOutEvent(QFocusEvent* event) {
    QTextEdit::focusOutEvent(event);
    Q_EMIT focus_changed(false);
}

QString DictationTextArea::typed_text() const {
    return QString::fromStdString(trim_white_space(toPlainText().toStdString()));
}

} // namespace velora
