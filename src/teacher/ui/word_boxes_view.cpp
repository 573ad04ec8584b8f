#include "teacher/ui/word_boxes_view.h"

#include "base/ui/qt_text.h"
#include "base/ui/theme.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace velora {

WordBoxesView::WordBoxesView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("word_boxes_view"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(4);
    heading_ = new QLabel(this);
    heading_->setObjectName(QStringLiteral("word_boxes_heading"));
    heading_->setFont(verdana(11, true));
    set_text_color(heading_, ThemeRole::info);
    table_ = new QTableWidget(0, 3, this);
    table_->setObjectName(QStringLiteral("word_boxes_table"));
    table_->setHorizontalHeaderLabels({QStringLiteral("Mot"), QStringLiteral("Boîte"), QStringLiteral("À revoir le")});
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setMaximumHeight(150);
    table_->setMinimumHeight(60);
    column->addWidget(heading_);
    column->addWidget(table_);
    clear();
}

void WordBoxesView::clear() {
    table_->setRowCount(0);
    heading_->clear();
    hide(); // no room taken from the charts while there is nothing to list
}

void WordBoxesView::show_boxes(const std::vector<WordBox>& boxes) {
    table_->setRowCount(static_cast<int>(boxes.size()));
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const int row = static_cast<int>(i);
        const QStringList cells{qs(boxes[i].word), QString::number(boxes[i].box), qs(review_day_text(boxes[i].due))};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c > 0) {
                item->setTextAlignment(Qt::AlignCenter);
            }
            table_->setItem(row, c, item);
        }
    }
    heading_->setText(QStringLiteral("Mots à revoir (boîtes de révision) : %1").arg(boxes.size()));
    setVisible(!boxes.empty());
}

int WordBoxesView::row_count() const {
    return table_->rowCount();
}

QString WordBoxesView::cell(int row, int column) const {
    const QTableWidgetItem* item = table_->item(row, column);
    return item != nullptr ? item->text() : QString();
}

} // namespace velora
