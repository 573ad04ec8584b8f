#include "teacher/ui/progress_view.h"

#include "base/ui/qt_text.h"
#include "base/ui/theme.h"
#include "teacher/ui/word_boxes_view.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QLocale>
#include <QScatterSeries>
#include <QStackedBarSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <map>

namespace velora {

namespace {

QColor color(ThemeRole role) {
    return theme_color(role);
}

// The charts' own background, the plot's a shade darker, lines and grid as the table's.
constexpr ThemeRole CHART_BACKGROUND = ThemeRole::frame;
constexpr ThemeRole PLOT_BACKGROUND = ThemeRole::window;
constexpr ThemeRole GRID_COLOR = ThemeRole::control_hover;
constexpr ThemeRole LINE_COLOR = ThemeRole::accent;

QChart* make_chart(const QString& title) {
    auto* chart = new QChart();
    chart->setTheme(QChart::ChartThemeDark);
    chart->setBackgroundBrush(color(CHART_BACKGROUND));
    chart->setPlotAreaBackgroundBrush(color(PLOT_BACKGROUND));
    chart->setPlotAreaBackgroundVisible(true);
    chart->setTitle(title);
    chart->setTitleBrush(color(ThemeRole::text));
    chart->setTitleFont(verdana(11, true));
    chart->legend()->setLabelColor(color(ThemeRole::text));
    chart->legend()->setFont(verdana(9));
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->setAnimationOptions(QChart::NoAnimation);
    // The numbers Qt draws (ticks, bar labels) as a French reader reads them: "28,8".
    chart->setLocale(QLocale(QLocale::French, QLocale::France));
    chart->setLocalizeNumbers(true);
    return chart;
}

QChartView* make_view(QChart* chart, QWidget* parent, const char* name) {
    auto* view = new QChartView(chart, parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setRenderHint(QPainter::Antialiasing);
    // Small enough that the teacher can give the table most of the panel; the splitter gives it back.
    view->setMinimumHeight(80);
    view->setStyleSheet(QStringLiteral("background: transparent;"));
    return view;
}

void style_axis(QAbstractAxis* axis) {
    axis->setLabelsColor(color(ThemeRole::text));
    axis->setLabelsFont(verdana(8));
    axis->setGridLineColor(color(GRID_COLOR));
    axis->setLinePenColor(color(GRID_COLOR));
}

void empty_chart(QChart* chart) {
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
}

QLabel* make_title(QWidget* parent, const char* name) {
    auto* title = new QLabel(parent);
    title->setObjectName(QString::fromLatin1(name));
    title->setFont(verdana(12, true));
    title->setWordWrap(true);
    set_text_color(title, ThemeRole::info);
    return title;
}

// A score axis from 0 to 100, a tick every 20.
QValueAxis* score_axis() {
    auto* axis = new QValueAxis();
    axis->setRange(0, 100);
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(20);
    // "%d" draws nothing once the numbers are localised; "%.0f" draws the whole number.
    axis->setLabelFormat(QStringLiteral("%.0f"));
    style_axis(axis);
    return axis;
}

// The step of a count axis that reaches `highest` in at most five steps: 1, 2 or 5 times a
// power of ten, so the ticks read 0, 20, 40... and never 0, 29, 58.
int count_step(int highest) {
    for (int power = 1;; power *= 10) {
        for (const int factor : {1, 2, 5}) {
            const int step = factor * power;
            if ((std::max(1, highest) + step - 1) / step <= 5) {
                return step;
            }
        }
    }
}

// A count axis from 0 to `highest` rounded up to a whole step, its ticks on whole numbers.
QValueAxis* integer_axis(int highest) {
    const int step = count_step(highest);
    auto* axis = new QValueAxis();
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(step);
    axis->setRange(0, ((std::max(1, highest) + step - 1) / step) * step);
    axis->setLabelFormat(QStringLiteral("%.0f"));
    style_axis(axis);
    return axis;
}

// An average as the teacher reads it: to the tenth, as french_decimal writes it.
double to_tenth(double value) {
    return std::round(value * 10.0) / 10.0;
}

} // namespace

ProgressView::ProgressView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("progress_view"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    title_ = make_title(this, "progress_title");
    column->addWidget(title_);
    auto* charts = new QHBoxLayout();
    scores_chart_ = make_chart(QStringLiteral("Score par date"));
    scores_chart_->legend()->hide();
    categories_chart_ = make_chart(QStringLiteral("Erreurs des dix derniers résultats"));
    categories_chart_->legend()->setAlignment(Qt::AlignBottom);
    charts->addWidget(make_view(scores_chart_, this, "progress_scores"), 1);
    charts->addWidget(make_view(categories_chart_, this, "progress_categories"), 1);
    column->addLayout(charts, 1);
    word_boxes_ = new WordBoxesView(this);
    column->addWidget(word_boxes_);
}

QString ProgressView::title() const {
    return title_->text();
}

void ProgressView::show_message(const QString& message) {
    title_->setText(message);
    word_boxes_->clear();
    empty_chart(scores_chart_);
    empty_chart(categories_chart_);
}

void ProgressView::show_student(const StudentReport& report) {
    empty_chart(scores_chart_);
    empty_chart(categories_chart_);
    title_->setText(QStringLiteral("Progression de %1 : %2 résultat%3, du %4 au %5")
                        .arg(qs(report.name))
                        .arg(report.results.size())
                        .arg(report.results.size() >= 2 ? QStringLiteral("s") : QString())
                        .arg(qs(report.first_day), qs(report.last_day)));

    // The scores by date: a line through points, the dates on a time axis.
    auto* line = new QLineSeries();
    line->setName(QStringLiteral("Score"));
    line->setPen(QPen(color(LINE_COLOR), 2.5));
    auto* points = new QScatterSeries();
    points->setMarkerSize(8);
    points->setColor(color(ThemeRole::info));
    points->setBorderColor(color(LINE_COLOR));
    qint64 first = 0;
    qint64 last = 0;
    for (const StudentReport::Entry& e : report.results) {
        if (!e.seconds || !e.score) {
            continue;
        }
        const qint64 ms = *e.seconds * 1000;
        first = line->count() == 0 ? ms : std::min(first, ms);
        last = std::max(last, ms);
        line->append(static_cast<qreal>(ms), static_cast<qreal>(*e.score));
        points->append(static_cast<qreal>(ms), static_cast<qreal>(*e.score));
    }
    scores_chart_->addSeries(line);
    scores_chart_->addSeries(points);
    auto* dates = new QDateTimeAxis();
    dates->setFormat(QStringLiteral("dd/MM"));
    dates->setTickCount(std::clamp(static_cast<int>(line->count()), 2, 8));
    // A day either side, so a single result or two close ones still show.
    dates->setRange(QDateTime::fromMSecsSinceEpoch(first - 86400000), QDateTime::fromMSecsSinceEpoch(last + 86400000));
    style_axis(dates);
    scores_chart_->addAxis(dates, Qt::AlignBottom);
    QValueAxis* scores = score_axis();
    scores_chart_->addAxis(scores, Qt::AlignLeft);
    for (QAbstractSeries* series : {static_cast<QAbstractSeries*>(line), static_cast<QAbstractSeries*>(points)}) {
        series->attachAxis(dates);
        series->attachAxis(scores);
    }

    // The last ten results' errors, one bar a result, one colour a category.
    const std::vector<StudentReport::Entry> last_ten = last_results(report, 10);
    std::vector<CategoryCount> present;
    for (const StudentReport::Entry& e : last_ten) {
        add_category_counts(present, e.categories);
    }
    auto* bars = new QStackedBarSeries();
    int colour = 0;
    int highest = 0;
    std::vector<int> totals(last_ten.size(), 0);
    for (const CategoryCount& category : present) {
        auto* set = new QBarSet(qs(category.label));
        set->setColor(chart_series_color(colour++));
        set->setBorderColor(color(CHART_BACKGROUND));
        for (std::size_t i = 0; i < last_ten.size(); ++i) {
            int count = 0;
            for (const CategoryCount& c : last_ten[i].categories) {
                if (c.id == category.id) {
                    count = c.count;
                }
            }
            totals[i] += count;
            *set << count;
        }
        bars->append(set);
    }
    for (const int total : totals) {
        highest = std::max(highest, total);
    }
    categories_chart_->addSeries(bars);
    auto* results = new QBarCategoryAxis();
    for (const StudentReport::Entry& e : last_ten) {
        results->append(e.seconds ? QDateTime::fromSecsSinceEpoch(*e.seconds).toString(QStringLiteral("dd/MM"))
                                  : qs(e.date_text));
    }
    style_axis(results);
    categories_chart_->addAxis(results, Qt::AlignBottom);
    bars->attachAxis(results);
    categories_chart_->addAxis(integer_axis(highest), Qt::AlignLeft);
    auto* counts = static_cast<QValueAxis*>(categories_chart_->axes(Qt::Vertical).constFirst());
    bars->attachAxis(counts);
    categories_chart_->legend()->setVisible(!present.empty());
}

ClassView::ClassView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("class_view"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    title_ = make_title(this, "class_title");
    column->addWidget(title_);
    auto* charts = new QHBoxLayout();
    averages_chart_ = make_chart(QStringLiteral("Score moyen par dictée"));
    averages_chart_->legend()->hide();
    categories_chart_ = make_chart(QStringLiteral("Les cinq erreurs les plus fréquentes"));
    categories_chart_->legend()->hide();
    charts->addWidget(make_view(averages_chart_, this, "class_averages"), 3);
    charts->addWidget(make_view(categories_chart_, this, "class_categories"), 2);
    column->addLayout(charts, 1);
}

QString ClassView::title() const {
    return title_->text();
}

void ClassView::show_message(const QString& message) {
    title_->setText(message);
    empty_chart(averages_chart_);
    empty_chart(categories_chart_);
}

void ClassView::show_summary(const ClassSummary& summary, const QString& title) {
    empty_chart(averages_chart_);
    empty_chart(categories_chart_);
    title_->setText(title);

    // Horizontal bars: long dictation names stay readable. Qt draws the first category at the
    // bottom, so they go in reverse to read from the top.
    auto* averages = new QHorizontalBarSeries();
    auto* set = new QBarSet(QStringLiteral("Score moyen"));
    set->setColor(color(LINE_COLOR));
    set->setBorderColor(color(CHART_BACKGROUND));
    auto* names = new QBarCategoryAxis();
    for (auto it = summary.dictations.rbegin(); it != summary.dictations.rend(); ++it) {
        *set << to_tenth(it->average);
        names->append(QStringLiteral("%1 (%2)").arg(qs(it->dictation)).arg(it->results));
    }
    averages->append(set);
    averages->setLabelsVisible(true);
    averages->setLabelsFormat(QStringLiteral("@value"));
    // Enough digits for a tenth of 100: the label reads as french_decimal writes the average.
    averages->setLabelsPrecision(4);
    averages_chart_->addSeries(averages);
    style_axis(names);
    averages_chart_->addAxis(names, Qt::AlignLeft);
    averages->attachAxis(names);
    QValueAxis* scores = score_axis();
    averages_chart_->addAxis(scores, Qt::AlignBottom);
    averages->attachAxis(scores);

    auto* categories = new QHorizontalBarSeries();
    auto* counts = new QBarSet(QStringLiteral("Erreurs"));
    counts->setColor(chart_series_color(1));
    counts->setBorderColor(color(CHART_BACKGROUND));
    auto* labels = new QBarCategoryAxis();
    int highest = 1;
    for (auto it = summary.top_categories.rbegin(); it != summary.top_categories.rend(); ++it) {
        *counts << it->count;
        labels->append(qs(it->label));
        highest = std::max(highest, it->count);
    }
    categories->append(counts);
    categories->setLabelsVisible(true);
    categories_chart_->addSeries(categories);
    style_axis(labels);
    categories_chart_->addAxis(labels, Qt::AlignLeft);
    categories->attachAxis(labels);
    QValueAxis* values = integer_axis(highest);
    categories_chart_->addAxis(values, Qt::AlignBottom);
    categories->attachAxis(values);
}

} // namespace velora
