/*
 * Groups a list of words by review box and shows the result as a heading and one block of text.
 * show_boxes() rebuilds everything from the list it is given, and clear() is the same call with an
 * empty list. The map's order puts the lowest box first.
 */
#include "teacher/ui/word_boxes_view.h"

#include "base/ui/qt_text.h"
#include "base/ui/theme.h"

#include <QLabel>
#include <QVBoxLayout>

#include <map>

namespace velora {

WordBoxesView::WordBoxesView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("word_boxes_view"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(2);
    heading_ = new QLabel(this);
    heading_->setObjectName(QStringLiteral("word_boxes_heading"));
    heading_->setFont(verdana(11, true));
    set_text_color(heading_, ThemeRole::info);
    body_ = new QLabel(this);
    body_->setObjectName(QStringLiteral("word_boxes_lines"));
    body_->setFont(verdana(10));
    body_->setWordWrap(true);
    // Words are shown as typed, never read as markup.
    body_->setTextFormat(Qt::PlainText);
    body_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    set_text_color(body_, ThemeRole::text);
    column->addWidget(heading_);
    column->addWidget(body_);
    // Gives the heading its text and starts hidden.
    clear();
}

void WordBoxesView::clear() {
    show_boxes({});
}

void WordBoxesView::show_boxes(const std::vector<WordBox>& boxes) {
    // By box, the words in the order given and the soonest day one comes back.
    std::map<int, std::pair<QStringList, ReviewDay>> by_box;
    for (const WordBox& box : boxes) {
        // Only a box's first word inserts an entry, with its own day; later words can just bring
        // that day forward. Days 12 then 10 leave 10, and the words keep their order.
        auto [at, added] = by_box.try_emplace(box.box, QStringList{}, box.due);
        at->second.first << qs(box.word);
        if (!added && box.due < at->second.second) {
            at->second.second = box.due;
        }
    }
    lines_.clear();
    for (const auto& [box, entry] : by_box) {
        // Day and words go in through one arg() call, which fills both markers in a single pass,
        // so a "%3" inside a word stays as it is.
        lines_ << QStringLiteral("Boîte %1 (dès le %2) : %3")
                      .arg(box)
                      .arg(qs(review_day_text(entry.second)), entry.first.join(QStringLiteral(", ")));
    }
    heading_->setText(QStringLiteral("Mots à revoir (boîtes de révision) : %1").arg(boxes.size()));
    body_->setText(lines_.join(QLatin1Char('\n')));
    setVisible(!boxes.empty()); // no room taken from the charts while there is nothing to list
}

} // namespace velora
