#pragma once

#include "teacher/student_report.h"

#include <QWidget>

class QLabel;
class QChart;
class QChartView;

namespace velora {

class WordBoxesView;

// One pupil's progress: the score of each result by date (a line), and the error categories of
// the last ten results as stacked bars. Dark theme colours.
class ProgressView final : public QWidget {
    Q_OBJECT

public:
    explicit ProgressView(QWidget* parent);

    void show_student(const StudentReport& report);
    // No pupil: the charts are emptied and `message` says how to choose one.
    void show_message(const QString& message);

    // What the charts show, for tests: the line's points (seconds since 1970 in ms, score) and,
    // for each category of the bars, its counts from the oldest to the newest result.
    const QChart* scores_chart() const { return scores_chart_; }
    const QChart* categories_chart() const { return categories_chart_; }
    QString title() const;
    // The pupil's words in review boxes, under the charts.
    WordBoxesView& word_boxes() const { return *word_boxes_; }

private:
    QLabel* title_ = nullptr;
    WordBoxesView* word_boxes_ = nullptr;
    QChart* scores_chart_ = nullptr;
    QChart* categories_chart_ = nullptr;
};

// A class's results together: the average score of each dictation and the five most frequent
// error categories, as horizontal bars.
class ClassView final : public QWidget {
    Q_OBJECT

public:
    explicit ClassView(QWidget* parent);

    void show_summary(const ClassSummary& summary, const QString& title);
    void show_message(const QString& message);

    const QChart* averages_chart() const { return averages_chart_; }
    const QChart* categories_chart() const { return categories_chart_; }
    QString title() const;

private:
    QLabel* title_ = nullptr;
    QChart* averages_chart_ = nullptr;
    QChart* categories_chart_ = nullptr;
};

} // namespace velora
