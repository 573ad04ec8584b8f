#include "correction/ui/correction_view.h"

#include "app/ui/qt_text.h"
#include "app/ui/theme.h"
#include "text/utf8.h"

#include <QTextCursor>

namespace velora {

QTextCharFormat correction_format(CorrectionTag tag) {
    QTextCharFormat format;
    format.setProperty(CORRECTION_TAG_PROPERTY, qs(correction_tag_name(tag)));
    switch (tag) {
    case CorrectionTag::mistake:
        format.setForeground(QColor(QStringLiteral("#FFFFFF")));
        format.setBackground(QColor(QStringLiteral("#C0392B")));
        break;
    case CorrectionTag::missing:
        format.setForeground(QColor(QStringLiteral("#000000")));
        format.setBackground(QColor(QStringLiteral("#F39C12")));
        break;
    case CorrectionTag::extra:
        format.setForeground(QColor(QStringLiteral("#000000")));
        format.setBackground(QColor(QStringLiteral("#2ECC71")));
        break;
    case CorrectionTag::equal:
    case CorrectionTag::space:
        format.setForeground(theme_color(QStringLiteral("text_color")));
        break;
    }
    return format;
}

CorrectionView::CorrectionView(QWidget* parent) : QTextEdit(parent) {
    setObjectName(QStringLiteral("dictation_text_entry"));
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setFont(verdana(20));
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Not styled by the theme: its own colours, no border.
    setStyleSheet(QStringLiteral("QTextEdit { background-color: %1; color: %2; border: none; }")
                      .arg(theme_color(QStringLiteral("bg_color_text")).name(),
                           theme_color(QStringLiteral("text_color")).name()));
}

QString CorrectionView::typed_text() const {
    return QString::fromStdString(trim_white_space(toPlainText().toStdString()));
}

bool CorrectionView::shows_correction() const {
    return typed_text().startsWith(qs(CORRECTION_PREFIX));
}

void CorrectionView::clear_for_typing() {
    setReadOnly(false);
    clear();
}

void CorrectionView::show_correction(const ComparisonResult& results) {
    clear_for_typing();
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    for (const CorrectionPiece& piece : correction_view_pieces(results)) {
        cursor.insertText(QString::fromStdString(piece.text), correction_format(piece.tag));
    }
    cursor.endEditBlock();
    setReadOnly(true);
}

} // namespace velora
