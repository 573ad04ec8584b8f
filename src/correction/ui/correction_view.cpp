#include "correction/ui/correction_view.h"

#include "base/ui/qt_text.h"
#include "base/ui/reading_font.h"
#include "base/ui/theme.h"
#include "correction/error_points.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>

namespace velora {

namespace {

// The mistake's background, and the right form written beside it.
constexpr ThemeRole MISTAKE_BACKGROUND = ThemeRole::danger;
constexpr ThemeRole BESIDE_COLOR = ThemeRole::done;

// Read-only text as tall as its content: the two texts scroll together with the page.
class FittedText : public QTextEdit {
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
                [this](const QSizeF& size) { fit(size.height()); });
    }

protected:
    // Room kept under the last line (for what is drawn under it).
    void set_room_below(int pixels) {
        room_below_ = pixels;
        fit(document()->documentLayout()->documentSize().height());
    }

private:
    void fit(double content_height) { setFixedHeight(static_cast<int>(std::ceil(content_height)) + room_below_); }

    int room_below_ = 0;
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
    // French takes the plural from 2 on, so 1.5 gives "1,5 faute comptée" and 2 gives "2 fautes
    // comptées".
    const bool plural = points >= 2.0;
    return QStringLiteral("Demi-fautes : %1 %2")
        .arg(qs(format_points(points)), plural ? QStringLiteral("fautes comptées") : QStringLiteral("faute comptée"));
}

// The tag's font: small beside the reading size, never below 8 points.
QFont tag_font(const QFont& text_font) {
    return verdana(std::max(8, (text_font.pointSize() * 9 + 10) / 20));
}

// Each category's tag once, in the order of the errors.
QString tags_of(const CorrectionReport& report, const std::vector<int>& errors) {
    QStringList tags;
    for (const int e : errors) {
        const ReportedError& error = report.errors[static_cast<std::size_t>(e)];
        const QString tag = category_tag(error.category, error.ref, error.typed);
        if (!tags.contains(tag)) {
            tags.push_back(tag);
        }
    }
    return tags.join(QStringLiteral(" · "));
}

QString quoted(const std::string& text) {
    return QStringLiteral("« ") + qs(text) + QStringLiteral(" »");
}

// One line per error: its full name, then what was expected and what was typed.
QString tooltip_of(const CorrectionReport& report, const std::vector<int>& errors) {
    QStringList lines;
    for (const int e : errors) {
        const ReportedError& error = report.errors[static_cast<std::size_t>(e)];
        QString line = category_name(error.category) + QStringLiteral(" : ");
        if (error.ref.empty()) {
            line += QStringLiteral("rien n’était attendu ici");
        } else {
            line += QStringLiteral("on attendait ") + quoted(error.ref);
        }
        if (!error.typed.empty()) {
            line += QStringLiteral(", tu as écrit ") + quoted(error.typed);
        }
        lines.push_back(line);
    }
    return lines.join(QLatin1Char('\n'));
}

// A tag as the categories line shows it: the same small label as under the words.
QString tag_chip(const QString& tag) {
    return QStringLiteral("<span style=\"background-color:%1; color:%2; font-size:small;\">&nbsp;%3&nbsp;</span>")
        .arg(theme_hex(ThemeRole::word_tag), theme_hex(ThemeRole::on_word_tag), tag.toHtmlEscaped());
}

// "[accent] ×2  [accord] ×1": each kind of this correction by the tag its words carry, short so
// that the header leaves the corrected text room at the window's smallest size.
QString categories_text(const CorrectionReport& report) {
    QStringList parts;
    for (const CategoryTally& tally : report.by_category) {
        parts.push_back(tag_chip(category_tag(tally.category)) + QStringLiteral("&nbsp;×%1").arg(tally.errors));
    }
    return parts.join(QStringLiteral(" &nbsp; "));
}

// The same kinds by their full names, one a line: "accent : Accent".
QString categories_tooltip(const CorrectionReport& report) {
    QStringList lines;
    for (const CategoryTally& tally : report.by_category) {
        lines.push_back(category_tag(tally.category) + QStringLiteral(" : ") + category_name(tally.category));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// The pupil's corrected text, each error's tag drawn under its piece. The tags are laid out once
// per layout of the text (a resize, a new text, another font), and only those in the part being
// painted are drawn, so a long text scrolls as fast as a plain one.
class TaggedText final : public FittedText {
public:
    TaggedText(const QString& name, int point_size, QWidget* parent) : FittedText(name, point_size, parent) {
        viewport()->setMouseTracking(true);
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this] { laid_out_ = false; });
    }

    // The tags of the current text; the text's lines are spread to leave room for them (a text
    // written in lines_format(true) already is: it is not laid out a second time).
    void set_tags(std::vector<WordTag> tags) {
        tags_ = std::move(tags);
        laid_out_ = false;
        if (line_height(document()) != line_percent(!tags_.empty())) {
            spread_lines();
        }
        set_room_below(tags_.empty() ? 0 : tag_room());
        viewport()->update();
    }

    // The extra height between lines (dyslexia: 1.5 lines apart), on top of the tags' room.
    void set_line_percent(int percent) {
        if (percent != line_percent_) {
            line_percent_ = percent;
            spread_lines();
        }
    }

    // The paragraphs' format of a text with tags or without.
    QTextBlockFormat lines_format(bool tagged) const {
        QTextBlockFormat format;
        format.setLineHeight(line_percent(tagged), QTextBlockFormat::ProportionalHeight);
        return format;
    }

    const std::vector<WordTag>& tags() {
        lay_out();
        return tags_;
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QTextEdit::paintEvent(event);
        if (tags_.empty()) {
            return;
        }
        lay_out();
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(tag_font(font()));
        const QRectF dirty = event->rect();
        for (const WordTag& tag : tags_) {
            if (!tag.tag_box.intersects(dirty)) {
                continue;
            }
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme_color(ThemeRole::word_tag));
            painter.drawRoundedRect(tag.tag_box, 3, 3);
            painter.setPen(theme_color(ThemeRole::on_word_tag));
            painter.drawText(tag.tag_box, Qt::AlignCenter, tag.text);
        }
    }

    bool viewportEvent(QEvent* event) override {
        if (event->type() == QEvent::ToolTip) {
            const auto* help = static_cast<QHelpEvent*>(event);
            lay_out();
            for (const WordTag& tag : tags_) {
                if (tag.word_box.contains(help->pos()) || tag.tag_box.contains(help->pos())) {
                    QToolTip::showText(help->globalPos(), tag.tooltip, viewport(), tag.word_box.toAlignedRect());
                    return true;
                }
            }
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        return FittedText::viewportEvent(event);
    }

    void resizeEvent(QResizeEvent* event) override {
        FittedText::resizeEvent(event);
        laid_out_ = false;
    }

    void changeEvent(QEvent* event) override {
        FittedText::changeEvent(event);
        if (event->type() == QEvent::FontChange) {
            spread_lines();
        }
    }

private:
    int tag_height() const { return QFontMetrics(tag_font(font())).height() + 2; }

    int tag_room() const { return tag_height() + 2; }

    // Every line of a text with tags gets room under it for them, on top of the reading spacing.
    int line_percent(bool tagged) const {
        const double line = QFontMetricsF(font()).lineSpacing();
        return line_percent_ + (tagged ? static_cast<int>(std::ceil(100.0 * tag_room() / line)) : 0);
    }

    void spread_lines() {
        set_line_height(document(), line_percent(!tags_.empty()));
        set_room_below(tags_.empty() ? 0 : tag_room());
        laid_out_ = false;
    }

    // Each tag centred under the first line of its piece, pushed right of the tag before it on
    // that line rather than over it, and kept inside the text.
    void lay_out() {
        if (laid_out_) {
            return;
        }
        laid_out_ = true;
        const QFontMetricsF metrics(tag_font(font()));
        const double height = tag_height();
        const double width_limit = viewport()->width();
        QTextCursor cursor(document());
        double line_top = -1;
        double line_end = 0;
        for (WordTag& tag : tags_) {
            cursor.setPosition(tag.begin);
            const QRect first = cursorRect(cursor);
            cursor.setPosition(tag.end);
            const QRect last = cursorRect(cursor);
            const double left = first.left();
            const double right = last.top() == first.top() ? last.left() : width_limit;
            tag.word_box = QRectF(left, first.top(), std::max(1.0, right - left), first.height());
            const double width = metrics.horizontalAdvance(tag.text) + 8;
            double x = (left + right - width) / 2;
            if (first.top() != line_top) {
                line_top = first.top();
                line_end = 0;
            }
            x = std::max({x, line_end + 3, 0.0});
            x = std::min(x, std::max(0.0, width_limit - width));
            tag.tag_box = QRectF(x, first.bottom() + 2, width, height);
            line_end = x + width;
        }
    }

    std::vector<WordTag> tags_;
    int line_percent_ = 100;
    bool laid_out_ = false;
};

QString category_tag(ErrorCategory category, std::string_view ref, std::string_view typed) {
    switch (category) {
    case ErrorCategory::ponctuation:
        return QStringLiteral("ponctuation");
    case ErrorCategory::trait_union:
        return QStringLiteral("trait d’union");
    case ErrorCategory::segmentation: {
        // Typed in more pieces than written: a word cut in two; else words run together.
        const auto spaces = [](std::string_view text) {
            return std::count(text.begin(), text.end(), ' ');
        };
        return spaces(typed) > spaces(ref) ? QStringLiteral("mot coupé") : QStringLiteral("mots collés");
    }
    case ErrorCategory::majuscule:
        return QStringLiteral("majuscule");
    case ErrorCategory::accord:
        return QStringLiteral("accord");
    case ErrorCategory::homophone:
        return QStringLiteral("homophone");
    case ErrorCategory::accent:
        return QStringLiteral("accent");
    case ErrorCategory::omission:
        return QStringLiteral("oubli");
    case ErrorCategory::ajout:
        return QStringLiteral("ajout");
    case ErrorCategory::usage:
        break;
    }
    return QStringLiteral("usage");
}

QString category_name(ErrorCategory category) {
    switch (category) {
    case ErrorCategory::ponctuation:
        return QStringLiteral("Ponctuation");
    case ErrorCategory::trait_union:
        return QStringLiteral("Trait d’union");
    case ErrorCategory::segmentation:
        return QStringLiteral("Mots collés ou coupés");
    case ErrorCategory::majuscule:
        return QStringLiteral("Majuscule");
    case ErrorCategory::accord:
        return QStringLiteral("Accord (genre, nombre, personne ou temps)");
    case ErrorCategory::homophone:
        return QStringLiteral("Homophone (un autre mot qui se dit pareil)");
    case ErrorCategory::accent:
        return QStringLiteral("Accent");
    case ErrorCategory::omission:
        return QStringLiteral("Mot oublié");
    case ErrorCategory::ajout:
        return QStringLiteral("Mot en trop");
    case ErrorCategory::usage:
        break;
    }
    return QStringLiteral("Orthographe d’usage");
}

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
    categories_label_ = make_label(this, QStringLiteral("correction_categories"), verdana(12));
    // Each kind with the tag its words carry: the legend of the tags.
    categories_label_->setTextFormat(Qt::RichText);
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
    corrected_text_ = new TaggedText(QStringLiteral("corrected_text"), 20, texts);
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
    corrected_text_->set_tags({});
    reference_text_->clear();
}

void CorrectionView::show_report(const CorrectionReport& report, std::string_view dictation_text) {
    show_attempts(QString()); // a first try's, until told otherwise
    score_label_->setText(QStringLiteral("%1\u00A0%").arg(report.score));
    encouragement_label_->setText(qs(report.encouragement));
    count_label_->setText(qs(report.count_line));
    categories_label_->setText(categories_text(report));
    categories_label_->setToolTip(categories_tooltip(report));
    categories_label_->setVisible(!report.by_category.empty());
    // Shown only when the score was not computed on the count itself.
    const bool weighted = report.points != static_cast<double>(report.errors.size());
    points_label_->setText(weighted ? points_text(report.points) : QString());
    points_label_->setVisible(weighted);
    write_student_text(report);
    // Written in its spacing, so that it is laid out once.
    reference_text_->clear();
    QTextCursor cursor(reference_text_->document());
    QTextBlockFormat spacing;
    spacing.setLineHeight(line_height_, QTextBlockFormat::ProportionalHeight);
    cursor.setBlockFormat(spacing);
    cursor.insertText(qs(dictation_text));
}

void CorrectionView::set_reading_font(int point_size, bool dyslexia) {
    corrected_text_->setFont(reading_font(point_size, dyslexia));
    // The dictation four fifths of the pupil's text, as at the usual 20 and 16 points.
    reference_text_->setFont(reading_font((point_size * 4 + 2) / 5, dyslexia));
    line_height_ = dyslexia ? DYSLEXIA_LINE_HEIGHT : 100;
    space_lines();
}

void CorrectionView::space_lines() {
    corrected_text_->set_line_percent(line_height_);
    set_line_height(reference_text_->document(), line_height_);
}

std::vector<WordTag> CorrectionView::word_tags() const {
    return corrected_text_->tags();
}

void CorrectionView::write_student_text(const CorrectionReport& report) {
    corrected_text_->clear();
    QTextCursor cursor(corrected_text_->document());
    cursor.beginEditBlock();
    // In the spacing of a text with tags from the start, so that it is laid out once.
    cursor.setBlockFormat(corrected_text_->lines_format(std::any_of(
        report.pieces.begin(), report.pieces.end(), [](const TextPiece& piece) { return !piece.errors.empty(); })));
    const QTextCharFormat space = correction_format(CorrectionTag::space);
    std::vector<WordTag> tags;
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
        const int begin = cursor.position();
        cursor.insertText(QString::fromStdString(piece.text), format);
        if (!piece.errors.empty()) {
            tags.push_back(
                {begin, cursor.position(), tags_of(report, piece.errors), tooltip_of(report, piece.errors), {}, {}});
        }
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
    corrected_text_->set_tags(std::move(tags));
}

} // namespace velora
