#pragma once

#include "teacher/student_report.h"

#include <QColor>
#include <QDateTime>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QChart;
class QChartView;
class QHBoxLayout;

namespace velora {

// The height of a chart view (its title and charts) at which the charts read well. Below
// CHARTS_COMPACT_HEIGHT they are drawn compact: smaller titles, the legend beside the bars, fewer
// ticks, so that nothing is cut short ("…") in a 650 px window.
inline constexpr int CHARTS_COMFORTABLE_HEIGHT = 200;
inline constexpr int CHARTS_COMPACT_HEIGHT = 180;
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
    bool is_compact() const { return compact_; }
    // While compact charts are shown, their title for the tab bar's free corner (its own line
    // is hidden); "" otherwise.
    QString corner_heading() const;
    // The pupil's words in review boxes, under the charts.
    WordBoxesView& word_boxes() const { return *word_boxes_; }

Q_SIGNALS:
    void corner_heading_changed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Titles, legend and ticks for the size the view has now.
    void fit_to_size();

    QLabel* title_ = nullptr;
    WordBoxesView* word_boxes_ = nullptr;
    QChart* scores_chart_ = nullptr;
    QChart* categories_chart_ = nullptr;
    int score_points_ = 0;
    std::vector<QDateTime> bar_moments_; // under each bar; invalid: its date text is shown
    QStringList bar_texts_;
    std::vector<std::pair<QString, QColor>> legend_entries_; // of the bars' categories
    QLabel* compact_legend_ = nullptr;
    QChartView* scores_view_ = nullptr;
    bool compact_ = false;
    bool shows_charts_ = false;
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
    bool is_compact() const { return compact_; }
    QString corner_heading() const;

Q_SIGNALS:
    void corner_heading_changed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit_to_size();
    void draw_summary();

    QHBoxLayout* charts_row_ = nullptr;
    std::optional<ClassSummary> summary_; // the one shown, drawn again when compactness changes
    bool compact_ = false;
    bool drawn_compact_ = false;
    bool shows_charts_ = false;
    QLabel* title_ = nullptr;
    QChart* averages_chart_ = nullptr;
    QChart* categories_chart_ = nullptr;
};

} // namespace velora
