/*
 * Shows a dictation as words flowing across the page, with an entry field or a row of spellings in
 * place of each gap. show_dictation walks the text from gap to gap, adding word labels and inputs
 * to the current line, and starts a new line at each line break. inputs_ then holds one input per
 * gap, in text order, and answers and set_answers match strings to gaps by that position alone.
 * focus_order_ lists the same fields and buttons for the Tab key, and any change to an answer
 * leaves as answers_changed.
 */
#include "dictation/ui/gap_text_view.h"

#include "base/ui/qt_text.h"
#include "base/ui/theme.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <functional>
#include <string_view>

namespace velora {

namespace {

// Items placed left to right, wrapping to the next row at the width, as words on a page.
class WordFlowLayout final : public QLayout {
public:
    explicit WordFlowLayout(int spacing) { setSpacing(spacing); }
    // QLayout leaves its items to the subclass. Only the items are deleted here; the widgets they
    // place belong to their parent widget.
    ~WordFlowLayout() override {
        while (QLayoutItem* item = takeAt(0)) {
            delete item;
        }
    }
    WordFlowLayout(const WordFlowLayout&) = delete;
    WordFlowLayout& operator=(const WordFlowLayout&) = delete;

    void addItem(QLayoutItem* item) override { items_.append(item); }
    int count() const override { return static_cast<int>(items_.size()); }
    // value() gives null past the end, which is how Qt's own loops over a layout know where to
    // stop.
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    // The null for a bad index ends the takeAt(0) loops, here and in show_dictation; QList's
    // takeAt must not be given one.
    QLayoutItem* takeAt(int index) override {
        return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    // A dry run of the same placing code, so the height announced for a width is the height the
    // rows really take.
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }
    QSize sizeHint() const override { return minimumSize(); }
    // As wide as the widest item and as tall as the tallest, so the page can shrink until each row
    // holds a single word; the height for the real width comes from heightForWidth.
    QSize minimumSize() const override {
        QSize size;
        for (const QLayoutItem* item : items_) {
            size = size.expandedTo(item->minimumSize());
        }
        const QMargins m = contentsMargins();
        return size + QSize(m.left() + m.right(), m.top() + m.bottom());
    }

private:
    // Places the items in `rect` (when `apply`); returns the height they take.
    int arrange(const QRect& rect, bool apply) const {
        const QRect area = rect.marginsRemoved(contentsMargins());
        int x = area.x();
        int y = area.y();
        int row_height = 0;
        std::vector<QLayoutItem*> row;
        // Uses x and size from the first placing and changes only the height: in a row 30 high, a
        // word 20 high goes down by 5. It reads y and row_height by reference, so it has to run
        // before either moves on to the next row.
        const auto place_row = [&] {
            for (QLayoutItem* item : row) {
                const QRect g = item->geometry();
                // Each item centred on the row, so words sit on the line of the entry fields.
                item->setGeometry(QRect(QPoint(g.x(), y + (row_height - g.height()) / 2), g.size()));
            }
            row.clear();
        };
        for (QLayoutItem* item : items_) {
            const QSize hint = item->sizeHint();
            // right() is the last pixel inside, hence the + 1: in an area 100 wide from 0, an item
            // at x = 68 fits when 32 wide and wraps when 33 wide. The first item of a row never
            // wraps, even if too wide, or it would leave an empty row behind it.
            if (x > area.x() && x + hint.width() > area.right() + 1) {
                if (apply) {
                    place_row();
                }
                x = area.x();
                y += row_height + spacing();
                row_height = 0;
            }
            if (apply) {
                item->setGeometry(QRect(QPoint(x, y), hint));
                row.push_back(item);
            }
            x += hint.width() + spacing();
            row_height = std::max(row_height, hint.height());
        }
        if (apply) {
            // The last row has no wrap after it to place it.
            place_row();
        }
        return y + row_height - rect.y() + contentsMargins().bottom();
    }

    QList<QLayoutItem*> items_;
};

// The same seed for the same text, whatever the run: the order a pupil sees does not change
// when the dictation is opened again.
std::uint32_t seed_of(std::string_view text) {
    std::uint32_t h = 2166136261u; // FNV-1a
    for (const char c : text) {
        // The cast matters for accented letters: their UTF-8 bytes are above 127 and, where char
        // is signed, would extend into the high bits and change the seed. The product wraps at 32
        // bits, as the hash intends.
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return h;
}

} // namespace

GapTextView::GapTextView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("gap_text_view"));
    // A QWidget subclass does not paint its style sheet's background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("QWidget#gap_text_view, QWidget#gap_page { background-color: %1; }"
                       "QPushButton[choice=\"true\"] { padding: 2px 10px; background-color: %5; border: 1px solid %2; }"
                       "QPushButton[choice=\"true\"]:checked { background-color: %3; border: 2px solid %4; }")
            .arg(theme_hex(ThemeRole::text_box), theme_hex(ThemeRole::control_border), theme_hex(ThemeRole::accent),
                 theme_hex(ThemeRole::heading), theme_hex(ThemeRole::control)));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("gap_scroll"));
    // The page takes the width of the visible area, so lines wrap again when the window changes
    // and no sideways scrolling is needed.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page_ = new QWidget(scroll);
    page_->setObjectName(QStringLiteral("gap_page"));
    lines_ = new QVBoxLayout(page_);
    lines_->setContentsMargins(10, 10, 10, 10);
    lines_->setSpacing(10);
    scroll->setWidget(page_);
    outer->addWidget(scroll);
    font_ = font();
}

QLayout* GapTextView::new_line() {
    auto* line = new WordFlowLayout(8);
    lines_->addLayout(line);
    return line;
}

// Adds one label per word, so that a line can wrap between any two of them. Spaces are dropped,
// the layout's spacing standing in for them. `line` is a reference because a line break replaces
// it: after "Le chat\nest", the caller's next gap goes beside "est". Cutting at single bytes is
// sound in UTF-8, where the separators never occur inside a longer character.
void GapTextView::add_words(QLayout*& line, const std::string& text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] == '\n') {
            line = new_line();
            ++pos;
            continue;
        }
        if (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r') {
            ++pos;
            continue;
        }
        const std::size_t end = text.find_first_of(" \t\r\n", pos);
        const std::string word = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        auto* label = new QLabel(qs(word), page_);
        label->setObjectName(QStringLiteral("gap_word"));
        label->setFont(font_);
        set_text_color(label, ThemeRole::text);
        line->addWidget(label);
        pos = end == std::string::npos ? text.size() : end;
    }
}

// Rebuilds the page. The gaps must come in text order without overlapping, since each stretch of
// words runs from the end of one gap to the beginning of the next, in bytes. For "Il mange bien"
// with a gap from 3 to 8, the line gets "Il", the input, then "bien".
void GapTextView::show_dictation(const GapDictation& dictation) {
    // The previous dictation's lines and inputs go.
    while (QLayoutItem* item = lines_->takeAt(0)) {
        if (QLayout* line = item->layout()) {
            while (QLayoutItem* word = line->takeAt(0)) {
                // Labels and inputs are children of page_, so deleting the layout would leave them
                // on view. A row of choices takes its buttons with it.
                delete word->widget();
                delete word;
            }
        }
        delete item;
    }
    for (const GapInput& input : inputs_) {
        // Button groups are children of the view, not of a row, so they would pile up from one
        // dictation to the next. For an entry field the pointer is null and nothing happens.
        delete input.choices;
    }
    inputs_.clear();
    focus_order_.clear();

    QLayout* line = new_line();
    std::size_t from = 0;
    for (std::size_t i = 0; i < dictation.gaps.size(); ++i) {
        const DictationGap& gap = dictation.gaps[i];
        add_words(line, dictation.text.substr(from, gap.begin - from));
        from = gap.end;
        GapInput input;
        if (gap.choices.empty()) {
            input.entry = new QLineEdit(page_);
            input.entry->setObjectName(QStringLiteral("gap_entry_%1").arg(i));
            input.entry->setFont(font_);
            // Wide enough for the answer and a little more, so the field does not give its length away.
            const int letters = std::max(8, static_cast<int>(qs(gap.answer).size()) + 4);
            // An answer of 5 letters gives 9, one of 2 letters gives 8. The count stays with the
            // field so that set_reading_font can work out its width again.
            input.entry->setProperty("letters", letters);
            input.entry->setFixedWidth(QFontMetrics(font_).horizontalAdvance(QLatin1Char('n')) * letters);
            connect(input.entry, &QLineEdit::textChanged, this, &GapTextView::answers_changed);
            line->addWidget(input.entry);
            focus_order_.push_back(input.entry);
        } else {
            auto* row = new QWidget(page_);
            row->setObjectName(QStringLiteral("gap_choices_%1").arg(i));
            auto* buttons = new QHBoxLayout(row);
            buttons->setContentsMargins(0, 0, 0, 0);
            buttons->setSpacing(4);
            input.choices = new QButtonGroup(this);
            // One spelling at a time; once one is picked, a click on it does not unpick it.
            input.choices->setExclusive(true);
            for (const std::string& spelling :
                 shuffled_choices(gap, seed_of(dictation.text) + static_cast<std::uint32_t>(i))) {
                auto* button = new QPushButton(qs(spelling), row);
                button->setObjectName(QStringLiteral("gap_choice"));
                button->setProperty("choice", true);
                button->setProperty("spelling", qs(spelling)); // the text may gain a shortcut's "&"
                button->setCheckable(true);
                button->setFont(font_);
                // Brings the button's key presses to eventFilter, for the arrows.
                button->installEventFilter(this);
                input.choices->addButton(button);
                buttons->addWidget(button);
                focus_order_.push_back(button);
            }
            connect(input.choices, &QButtonGroup::buttonToggled, this, [this](QAbstractButton*, bool checked) {
                // Changing from one spelling to another toggles two buttons; counting only the one
                // switched on gives one signal per pick.
                if (checked) {
                    Q_EMIT answers_changed();
                }
            });
            line->addWidget(row);
        }
        inputs_.push_back(input);
    }
    // substr throws when its start lies past the end of the text, hence the bound.
    add_words(line, dictation.text.substr(std::min(from, dictation.text.size())));
    // Takes up the spare height below, so a short dictation stays at the top instead of spreading
    // out.
    lines_->addStretch(1);
    // Shown now rather than at the layout's next pass, so the focus can go to a gap at once.
    for (QWidget* child : page_->findChildren<QWidget*>()) {
        child->show();
    }
    for (std::size_t i = 1; i < focus_order_.size(); ++i) {
        // Each call puts one widget just after another, so the chain is built from the front.
        setTabOrder(focus_order_[i - 1], focus_order_[i]);
    }
}

// One string per gap, in the order of the gaps; a gap with no spelling picked gives an empty
// string, so positions never shift.
std::vector<std::string> GapTextView::answers() const {
    std::vector<std::string> out;
    out.reserve(inputs_.size());
    for (const GapInput& input : inputs_) {
        if (input.entry != nullptr) {
            out.push_back(input.entry->text().toStdString());
        } else {
            QAbstractButton* picked = input.choices->checkedButton();
            out.push_back(picked != nullptr ? picked->property("spelling").toString().toStdString() : std::string());
        }
    }
    return out;
}

// Goes as far as the shorter of the two lists: extra answers are ignored, and gaps without one
// keep what they hold. A spelling that is not among a gap's choices checks no button. Fields and
// buttons that change emit answers_changed, as if the pupil had acted.
void GapTextView::set_answers(const std::vector<std::string>& answers) {
    for (std::size_t i = 0; i < inputs_.size() && i < answers.size(); ++i) {
        const GapInput& input = inputs_[i];
        const QString answer = qs(answers[i]);
        if (input.entry != nullptr) {
            input.entry->setText(answer);
            continue;
        }
        for (QAbstractButton* button : input.choices->buttons()) {
            if (button->property("spelling").toString() == answer) {
                button->setChecked(true);
            }
        }
    }
}

// Null when the focus is on a spelling button or outside the view, so a caller has to check before
// typing into it.
QLineEdit* GapTextView::focused_entry() const {
    for (const GapInput& input : inputs_) {
        if (input.entry != nullptr && input.entry->hasFocus()) {
            return input.entry;
        }
    }
    return nullptr;
}

// Spaces and tabs alone do not count as an answer.
bool GapTextView::has_answer() const {
    for (const std::string& answer : answers()) {
        if (answer.find_first_not_of(" \t") != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool GapTextView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return QWidget::eventFilter(watched, event);
    }
    const int key = static_cast<QKeyEvent*>(event)->key();
    const int step = key == Qt::Key_Right || key == Qt::Key_Down ? 1
                     : key == Qt::Key_Left || key == Qt::Key_Up  ? -1
                                                                 : 0;
    auto* button = qobject_cast<QAbstractButton*>(watched);
    // Any other key, Tab and the space bar included, keeps its usual effect on the button.
    if (step == 0 || button == nullptr || button->group() == nullptr) {
        return QWidget::eventFilter(watched, event);
    }
    // The arrows go round the spellings of one gap (Tab goes on to the next gap).
    const QList<QAbstractButton*> row = button->group()->buttons();
    const auto size = row.size();
    // Adding size keeps the index from going negative: among 3 spellings, left from the first
    // gives (0 - 1 + 3) % 3 = 2, the last, and right from the last gives (2 + 1 + 3) % 3 = 0. Only
    // the focus moves; the picked spelling stays as it is.
    row[(row.indexOf(button) + step + size) % size]->setFocus(Qt::TabFocusReason);
    // The arrow stops here, or the button would also apply its own arrow handling.
    return true;
}

// The first stop may be a field or a spelling button; a dictation without gaps has none, and the
// focus stays where it is.
void GapTextView::focus_first_gap() {
    if (!focus_order_.empty()) {
        focus_order_.front()->setFocus(Qt::OtherFocusReason);
    }
}

void GapTextView::set_reading_font(const QFont& font) {
    // Kept for the words and inputs that later calls to show_dictation will create.
    font_ = font;
    // The search goes down through all levels, so it reaches the buttons inside the rows of
    // choices too.
    for (QWidget* child : page_->findChildren<QWidget*>()) {
        child->setFont(font);
        if (const QVariant letters = child->property("letters"); letters.isValid()) {
            // Fixed widths do not follow the font, so the entry fields, which alone carry
            // "letters", are measured again.
            child->setFixedWidth(QFontMetrics(font).horizontalAdvance(QLatin1Char('n')) * letters.toInt());
        }
    }
}

} // namespace velora
