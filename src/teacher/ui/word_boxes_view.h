#pragma once

#include "correction/review_schedule.h"

#include <QStringList>
#include <QWidget>

#include <vector>

class QLabel;

namespace velora {

// A pupil's words in their review boxes, under the progress charts: one short line per box (1 to
// 4) with its words and the first day one of them comes back in « Ma révision », so the charts
// keep their room. Hidden while there is no word.
class WordBoxesView final : public QWidget {
    Q_OBJECT

public:
    explicit WordBoxesView(QWidget* parent);

    void show_boxes(const std::vector<WordBox>& boxes);
    void clear();

    // The lines shown, one per box that holds words, lowest box first.
    QStringList lines() const { return lines_; }

private:
    QLabel* heading_ = nullptr;
    QLabel* body_ = nullptr;
    QStringList lines_;
};

} // namespace velora
