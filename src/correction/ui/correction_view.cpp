#include "correction/ui/correction_view.h"

#include "base/ui/qt_text.h"
#include "base/ui/reading_font.h"
#include "base/ui/theme.h"
#include "correction/error_points.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

namespace velora {

namespace {

// The mistake's background, and the right form written beside it.
constexpr ThemeRole MISTAKE_BACKGROUND = ThemeRole::danger;
constexpr ThemeRole BESIDE_COLOR = ThemeRole::done;

// Read-only text as tall as its content: the two texts scroll together with the page.
class FittedText final : public QTextEdit {
public:
    FittedText(const QString& name, int point_size, QWidget* parent) : QTextEdit(parent) {
        setObjectName(name);
        setReadOnly(true);
        setAcceptRichText(false);
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFont(verdana(point_size));
        setStyleSheet(QStringLiteral("QTextEdit { background: transparent; color: %1; border: none; }")
                          .arg(theme_hex(ThemeRole::text)));
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this](const QSizeF& size) { setFixedHeight(static_cast<int>(std::ceil(size.height()))); });
    }
};

QLabel* make_label(QWidget* parent, const QString& name, const QFont& font, ThemeRole color = ThemeRole::text) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    set_text_color(label, color);
    return label;
}

// What each colour means, drawn with the colours themselves.
QLabel* make_legend(QWidget* parent) {
    auto* legend = new QLabel(parent);
    legend->setObjectName(QStringLiteral("correction_legend"));
    legend->setFont(verdana(11));
    legend->setTextFormat(Qt::RichText);
    legend->setWordWrap(true);
    legend->setText(
        QStringLiteral("<span style=\"background-color:%1; color:%2;\">&nbsp;mot mal écrit&nbsp;</span> "
                       "<b style=\"color:%3;\">(bonne forme)</b> &nbsp;·&nbsp; "
                       "<span style=\"background-color:%4; color:%5;\">&nbsp;mot oublié&nbsp;</span> &nbsp;·&nbsp; "
                       "<span style=\"color:%6; text-decoration:line-through;\">mot en trop</span>")
            .arg(theme_hex(MISTAKE_BACKGROUND), theme_hex(ThemeRole::on_mistake), theme_hex(BESIDE_COLOR),
                 theme_hex(ThemeRole::missing), theme_hex(ThemeRole::on_missing), theme_hex(ThemeRole::extra)));
    set_text_color(legend, ThemeRole::text);
    return legend;
}

QLabel* make_heading(QWidget* parent, const QString& name, const QString& text) {
    QLabel* heading = make_label(parent, name, verdana(14, true), ThemeRole::info);
    heading->setText(text);
    return heading;
}

// "Demi-fautes : 2,5 fautes comptées": what the score was computed on, when it is not the count.
QString points_text(double points) {
    const bool plural = points >= 2.0;
    return QStringLiteral("Demi-fautes : %1 %2")
        .arg(qs(format_points(points)), plural ? QStringLiteral("fautes comptées") : QStringLiteral("faute comptée"));
}

} // namespace

QTextCharFormat correction_format(CorrectionTag tag) {
    QTextCharFormat format;
    format.setProperty(CORRECTION_TAG_PROPERTY, qs(correction_tag_name(tag)));
    switch (tag) {
    case CorrectionTag::mistake:
        format.setForeground(theme_color(ThemeRole::on_mistake));
        format.setBackground(theme_color(MISTAKE_BACKGROUND));
        break;
    case CorrectionTag::missing:
        format.setForeground(theme_color(ThemeRole::on_missing));
        format.setBackground(theme_color(ThemeRole::missing));
        break;
    case CorrectionTag::extra:
        format.setForeground(theme_color(ThemeRole::extra));
        format.setFontStrikeOut(true);
        break;
    case CorrectionTag::equal:
    case CorrectionTag::space:
        format.setForeground(theme_color(ThemeRole::text));
        break;
    }
    return format;
}

QTextCharFormat correction_beside_format() {
    QTextCharFormat format;
    format.setProperty(CORRECTION_TAG_PROPERTY, qs(CORRECTION_BESIDE_TAG));
    format.setForeground(theme_color(BESIDE_COLOR));
    format.setFontWeight(QFont::Bold);
    return format;
}

CorrectionView::CorrectionView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("correction_view"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("QWidget#correction_view { background-color: %1; }").arg(theme_hex(ThemeRole::text_box)));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(12, 10, 12, 6);
    page->setSpacing(6);

    // The score, large, beside what it means.
    auto* header = new QHBoxLayout();
    header->setSpacing(18);
    score_label_ = make_label(this, QStringLiteral("correction_score"), verdana(40, true));
    score_label_->setWordWrap(false);
    header->addWidget(score_label_, 0, Qt::AlignTop);
    auto* summary = new QVBoxLayout();
    summary->setSpacing(2);
    encouragement_label_ =
        make_label(this, QStringLiteral("correction_encouragement"), verdana(18, true), ThemeRole::busy);
    count_label_ = make_label(this, QStringLiteral("correction_count"), verdana(13));
    categories_label_ = make_label(this, QStringLiteral("correction_categories"), verdana(13));
    points_label_ = make_label(this, QStringLiteral("correction_points"), verdana(12), ThemeRole::info);
    attempts_label_ = make_label(this, QStringLiteral("correction_attempts"), verdana(13, true), ThemeRole::done);
    attempts_label_->hide();
    for (QLabel* label : {encouragement_label_, attempts_label_, count_label_, categories_label_, points_label_}) {
        summary->addWidget(label);
    }
    header->addLayout(summary, 1);
    page->addLayout(header);
    page->addWidget(make_legend(this));

    // The two texts, one above the other, scrolled together.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("correction_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* texts = new QWidget(scroll);
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(4);
    column->addWidget(make_heading(texts, QStringLiteral("corrected_heading"), QStringLiteral("Ton texte corrigé")));
    // The pupil's text in the size they typed it; the dictation a little smaller below it.
    corrected_text_ = new FittedText(QStringLiteral("corrected_text"), 20, texts);
    column->addWidget(corrected_text_);
    column->addSpacing(10);
    column->addWidget(
        make_heading(texts, QStringLiteral("reference_heading"), QStringLiteral("Le texte de la dictée")));
    reference_text_ = new FittedText(QStringLiteral("reference_text"), 16, texts);
    column->addWidget(reference_text_);
    column->addStretch(1);
    scroll->setWidget(texts);
    page->addWidget(scroll, 1);
}

void CorrectionView::show_attempts(const QString& line) {
    attempts_label_->setText(line);
    attempts_label_->setVisible(!line.isEmpty());
}

void CorrectionView::clear() {
    for (QLabel* label : {score_label_, encouragement_label_, count_label_, categories_label_, points_label_}) {
        label->clear();
    }
    show_attempts(QString());
    corrected_text_->clear();
    reference_text_->clear();
}

void CorrectionView::show_report(const CorrectionReport& report, std::string_view dictation_text) {
    show_attempts(QString()); // a first try's, until told otherwise
    score_label_->setText(QStringLiteral("%1\u00A0%").arg(report.score));
    encouragement_label_->setText(qs(report.encouragement));
    count_label_->setText(qs(report.count_line));
    categories_label_->setText(qs(report.category_line));
    categories_label_->setVisible(!report.category_line.empty());
    // Shown only when the score was not computed on the count itself.
    const bool weighted = report.points != static_cast<double>(report.errors.size());
    points_label_->setText(weighted ? points_text(report.points) : QString());
    points_label_->setVisible(weighted);
    write_student_text(report);
    reference_text_->setPlainText(qs(dictation_text));
    space_lines();
}

void CorrectionView::set_reading_font(int point_size, bool dyslexia) {
    corrected_text_->setFont(reading_font(point_size, dyslexia));
    // The dictation four fifths of the pupil's text, as at the usual 20 and 16 points.
    reference_text_->setFont(reading_font((point_size * 4 + 2) / 5, dyslexia));
    line_height_ = dyslexia ? DYSLEXIA_LINE_HEIGHT : 100;
    space_lines();
}

void CorrectionView::space_lines() {
    for (QTextEdit* text : {corrected_text_, reference_text_}) {
        set_line_height(text->document(), line_height_);
    }
}

void CorrectionView::write_student_text(const CorrectionReport& report) {
    corrected_text_->clear();
    QTextCursor cursor(corrected_text_->document());
    cursor.beginEditBlock();
    const QTextCharFormat space = correction_format(CorrectionTag::space);
    for (const TextPiece& piece : report.pieces) {
        if (piece.tag == CorrectionTag::missing && piece.space_before) {
            cursor.insertText(QStringLiteral(" "), space);
        }
        QTextCharFormat format = correction_format(piece.tag);
        if (piece.gap && piece.tag == CorrectionTag::equal) {
            // A gap filled right: in the colour of right forms, underlined like the field it was.
            format = correction_beside_format();
            format.setFontUnderline(true);
            format.setProperty(CORRECTION_TAG_PROPERTY, qs(correction_tag_name(piece.tag)));
        }
        cursor.insertText(QString::fromStdString(piece.text), format);
        if (piece.tag == CorrectionTag::missing && piece.space_after) {
            cursor.insertText(QStringLiteral(" "), space);
        }
        if (piece.tag == CorrectionTag::mistake) {
            // Kept on the line of the word it corrects.
            cursor.insertText(QStringLiteral("\u00A0(") + QString::fromStdString(piece.correction) +
                                  QStringLiteral(")"),
                              correction_beside_format());
        }
    }
    cursor.endEditBlock();
}

} // namespace velora
