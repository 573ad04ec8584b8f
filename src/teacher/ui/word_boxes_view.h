#pragma once

#include "correction/review_schedule.h"

#include <QWidget>

#include <vector>

class QLabel;
class QTableWidget;

namespace velora {

// A pupil's words in their review boxes, under the progress charts: each word, its box (1 to 4)
// and the day it comes back in « Ma révision ». Hidden while there is none.
class WordBoxesView final : public QWidget {
    Q_OBJECT

public:
    explicit WordBoxesView(QWidget* parent);

    void show_boxes(const std::vector<WordBox>& boxes);
    void clear();

    int row_count() const;
    // The cell at `row` and `column` (0 word, 1 box, 2 due day), for tests.
    QString cell(int row, int column) const;

private:
    QLabel* heading_ = nullptr;
    QTableWidget* table_ = nullptr;
};

} // namespace velora
