#include "teacher/ui/progress_view.h"

#include "base/ui/qt_text.h"
#include "base/ui/theme.h"
#include "teacher/ui/word_boxes_view.h"
#include "text/french_numbers.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCursor>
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
#include <QToolTip>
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

// A chart's title, kept while a compact chart draws none.
constexpr const char* CHART_TITLE = "velora_chart_title";

QChart* make_chart(const QString& title) {
    auto* chart = new QChart();
    chart->setTheme(QChart::ChartThemeDark);
    chart->setBackgroundBrush(color(CHART_BACKGROUND));
    chart->setPlotAreaBackgroundBrush(color(PLOT_BACKGROUND));
    chart->setPlotAreaBackgroundVisible(true);
    chart->setTitle(title);
    chart->setProperty(CHART_TITLE, title);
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
    view->setToolTip(chart->title());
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

// The step of a count axis that reaches `highest` in at most `steps` steps: 1, 2 or 5 times a
// power of ten, so the ticks read 0, 20, 40... and never 0, 29, 58.
int count_step(int highest, int steps) {
    for (int power = 1;; power *= 10) {
        for (const int factor : {1, 2, 5}) {
            const int step = factor * power;
            if ((std::max(1, highest) + step - 1) / step <= steps) {
                return step;
            }
        }
    }
}

// What an axis counts, kept on it so that a resize can space its ticks again.
constexpr const char* HIGHEST_COUNT = "velora_highest_count";
constexpr const char* IS_SCORE_AXIS = "velora_score_axis";

// Ticks every 20 points, or 50 in a compact chart; a count axis in at most five whole steps, or
// three, its range rounded up to a step.
void space_ticks(QValueAxis* axis, bool compact) {
    if (axis->property(IS_SCORE_AXIS).toBool()) {
        axis->setTickInterval(compact ? 50 : 20);
        return;
    }
    const int highest = axis->property(HIGHEST_COUNT).toInt();
    const int step = count_step(highest, compact ? 3 : 5);
    axis->setTickInterval(step);
    axis->setRange(0, ((std::max(1, highest) + step - 1) / step) * step);
}

// A score axis from 0 to 100, a tick every 20 (50 when compact).
QValueAxis* score_axis(bool compact) {
    auto* axis = new QValueAxis();
    axis->setRange(0, 100);
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setProperty(IS_SCORE_AXIS, true);
    space_ticks(axis, compact);
    // "%d" draws nothing once the numbers are localised; "%.0f" draws the whole number.
    axis->setLabelFormat(QStringLiteral("%.0f"));
    style_axis(axis);
    return axis;
}

// A count axis from 0 to `highest` rounded up to a whole step, its ticks on whole numbers.
QValueAxis* integer_axis(int highest, bool compact) {
    auto* axis = new QValueAxis();
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setProperty(HIGHEST_COUNT, highest);
    space_ticks(axis, compact);
    axis->setLabelFormat(QStringLiteral("%.0f"));
    style_axis(axis);
    return axis;
}

// A compact chart: no title (its view's tooltip says it), a smaller legend, no margin, fewer
// ticks on its value axes.
void fit_chart(QChart* chart, bool compact) {
    chart->setTitle(compact ? QString() : chart->property(CHART_TITLE).toString());
    chart->setMargins(compact ? QMargins(2, 0, 2, 0) : QMargins(4, 4, 4, 4));
    chart->legend()->setFont(verdana(compact ? 8 : 9));
    for (QAbstractAxis* axis : chart->axes()) {
        if (auto* values = qobject_cast<QValueAxis*>(axis)) {
            space_ticks(values, compact);
        }
    }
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
    // The bars get the wider part: ten dates under them and, when compact, the legend beside them
    // in two columns (Qt's own legend would keep one entry a line and cut the rest).
    scores_view_ = make_view(scores_chart_, this, "progress_scores");
    charts->addWidget(scores_view_, 1);
    auto* bars = new QHBoxLayout();
    bars->setSpacing(4);
    bars->addWidget(make_view(categories_chart_, this, "progress_categories"), 1);
    compact_legend_ = new QLabel(this);
    compact_legend_->setObjectName(QStringLiteral("progress_compact_legend"));
    compact_legend_->setFont(verdana(7));
    compact_legend_->setTextFormat(Qt::RichText);
    set_text_color(compact_legend_, ThemeRole::text);
    compact_legend_->hide();
    bars->addWidget(compact_legend_, 0, Qt::AlignVCenter);
    charts->addLayout(bars, 2);
    column->addLayout(charts, 1);
    word_boxes_ = new WordBoxesView(this);
    column->addWidget(word_boxes_);
}

QString ProgressView::title() const {
    return title_->text();
}

void ProgressView::show_message(const QString& message) {
    title_->setText(message);
    shows_charts_ = false;
    bar_moments_.clear();
    legend_entries_.clear();
    fit_to_size();
    word_boxes_->clear();
    empty_chart(scores_chart_);
    empty_chart(categories_chart_);
}

void ProgressView::show_student(const StudentReport& report) {
    empty_chart(scores_chart_);
    empty_chart(categories_chart_);
    shows_charts_ = true;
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
    score_points_ = static_cast<int>(line->count());
    // A day either side, so a single result or two close ones still show.
    dates->setRange(QDateTime::fromMSecsSinceEpoch(first - 86400000), QDateTime::fromMSecsSinceEpoch(last + 86400000));
    style_axis(dates);
    scores_chart_->addAxis(dates, Qt::AlignBottom);
    QValueAxis* scores = score_axis(compact_);
    scores_chart_->addAxis(scores, Qt::AlignLeft);
    for (QAbstractSeries* series : {static_cast<QAbstractSeries*>(line), static_cast<QAbstractSeries*>(points)}) {
        series->attachAxis(dates);
        series->attachAxis(scores);
    }

    // The last ten results' errors, one bar a result, one colour a category.
    const std::vector<StudentReport::Entry> last_ten = last_results(report, 10);
    std::vector<CategoryCount> present;
    legend_entries_.clear();
    for (const StudentReport::Entry& e : last_ten) {
        add_category_counts(present, e.categories);
    }
    auto* bars = new QStackedBarSeries();
    int colour = 0;
    int highest = 0;
    std::vector<int> totals(last_ten.size(), 0);
    for (const CategoryCount& category : present) {
        auto* set = new QBarSet(qs(category.label));
        legend_entries_.emplace_back(set->label(), chart_series_color(colour));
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
    bar_moments_.clear();
    bar_texts_.clear();
    for (const StudentReport::Entry& e : last_ten) {
        bar_moments_.push_back(e.seconds ? QDateTime::fromSecsSinceEpoch(*e.seconds) : QDateTime());
        bar_texts_ << qs(e.date_text);
    }
    style_axis(results);
    categories_chart_->addAxis(results, Qt::AlignBottom);
    bars->attachAxis(results);
    categories_chart_->addAxis(integer_axis(highest, compact_), Qt::AlignLeft);
    auto* counts = static_cast<QValueAxis*>(categories_chart_->axes(Qt::Vertical).constFirst());
    bars->attachAxis(counts);
    fit_to_size();
}

void ProgressView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fit_to_size();
}

QString ProgressView::corner_heading() const {
    return compact_ && shows_charts_ ? title_->text() : QString();
}

void ProgressView::fit_to_size() {
    compact_ = height() < CHARTS_COMPACT_HEIGHT;
    title_->setVisible(corner_heading().isEmpty());
    Q_EMIT corner_heading_changed();
    fit_chart(scores_chart_, compact_);
    fit_chart(categories_chart_, compact_);
    // Beside the bars, the legend takes width, which a short chart has more of than height.
    const bool compact_legend = compact_ && !legend_entries_.empty();
    categories_chart_->legend()->setVisible(!compact_legend && !legend_entries_.empty());
    compact_legend_->setVisible(compact_legend);
    if (compact_legend) {
        QString rows;
        for (std::size_t i = 0; i < legend_entries_.size(); i += 2) {
            rows += QStringLiteral("<tr>");
            for (std::size_t j = i; j < std::min(i + 2, legend_entries_.size()); ++j) {
                rows += QStringLiteral("<td><span style=\"color:%1\">■</span>&nbsp;%2&nbsp;</td>")
                            .arg(legend_entries_[j].second.name(), legend_entries_[j].first.toHtmlEscaped());
            }
            rows += QStringLiteral("</tr>");
        }
        compact_legend_->setText(QStringLiteral("<table cellspacing=\"0\" cellpadding=\"0\">%1</table>").arg(rows));
    }
    // Under the bars "19/09", or "19/9" when compact: ten of them fit beside the legend.
    const QList<QAbstractAxis*> bar_axes = categories_chart_->axes(Qt::Horizontal);
    if (!bar_axes.isEmpty() && !bar_moments_.empty()) {
        QStringList days;
        for (std::size_t i = 0; i < bar_moments_.size(); ++i) {
            days << (bar_moments_[i].isValid()
                         ? bar_moments_[i].toString(compact_ ? QStringLiteral("d/M") : QStringLiteral("dd/MM"))
                         : bar_texts_.at(static_cast<qsizetype>(i)));
        }
        auto* under_bars = static_cast<QBarCategoryAxis*>(bar_axes.constFirst());
        under_bars->setCategories(days);
        under_bars->setLabelsFont(verdana(compact_ ? 7 : 8));
    }
    // A date every 64 px at most ("dd/MM" and its gap), never more ticks than points.
    const QList<QAbstractAxis*> horizontal = scores_chart_->axes(Qt::Horizontal);
    if (!horizontal.isEmpty()) {
        const int room = scores_view_->width() * 4 / 5 / 64; // the plot is about four fifths of it
        static_cast<QDateTimeAxis*>(horizontal.constFirst())
            ->setTickCount(std::clamp(std::min(score_points_, room > 0 ? room : 8), 2, 8));
    }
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
    charts_row_ = charts;
    column->addLayout(charts, 1);
}

QString ClassView::title() const {
    return title_->text();
}

void ClassView::show_message(const QString& message) {
    title_->setText(message);
    shows_charts_ = false;
    summary_.reset();
    fit_to_size();
    empty_chart(averages_chart_);
    empty_chart(categories_chart_);
}

void ClassView::show_summary(const ClassSummary& summary, const QString& title) {
    shows_charts_ = true;
    title_->setText(title);
    summary_ = summary;
    draw_summary();
    fit_to_size();
}

// Bars along the names: horizontal, so that long dictation names read in full; compact, the rows
// are too short for a name each, and the bars stand up over their names instead.
void ClassView::draw_summary() {
    empty_chart(averages_chart_);
    empty_chart(categories_chart_);
    drawn_compact_ = compact_;
    const auto bars = [this]() -> QAbstractBarSeries* {
        if (compact_) {
            return new QBarSeries();
        }
        return new QHorizontalBarSeries();
    };
    const Qt::Alignment names_side = compact_ ? Qt::AlignBottom : Qt::AlignLeft;
    const Qt::Alignment values_side = compact_ ? Qt::AlignLeft : Qt::AlignBottom;
    // Qt draws the first category of horizontal bars at the bottom: they go in reverse to read
    // from the top, and from the left when they stand up.
    const auto in_reading_order = [this](const auto& items) {
        auto ordered = items;
        if (!compact_) {
            std::reverse(ordered.begin(), ordered.end());
        }
        return ordered;
    };

    QAbstractBarSeries* averages = bars();
    auto* set = new QBarSet(QStringLiteral("Score moyen"));
    set->setColor(color(LINE_COLOR));
    set->setBorderColor(color(CHART_BACKGROUND));
    auto* names = new QBarCategoryAxis();
    for (const auto& dictation : in_reading_order(summary_->dictations)) {
        *set << to_tenth(dictation.average);
        names->append(QStringLiteral("%1 (%2)").arg(qs(dictation.dictation)).arg(dictation.results));
    }
    averages->append(set);
    averages->setLabelsVisible(true);
    averages->setLabelsFormat(QStringLiteral("@value"));
    // Enough digits for a tenth of 100: the label reads as french_decimal writes the average.
    averages->setLabelsPrecision(4);
    averages_chart_->addSeries(averages);
    style_axis(names);
    names->setLabelsFont(verdana(compact_ ? 7 : 8)); // under the bars, as many letters as fit
    averages_chart_->addAxis(names, names_side);
    averages->attachAxis(names);
    QValueAxis* scores = score_axis(compact_);
    averages_chart_->addAxis(scores, values_side);
    averages->attachAxis(scores);

    QAbstractBarSeries* categories = bars();
    auto* counts = new QBarSet(QStringLiteral("Erreurs"));
    counts->setColor(chart_series_color(1));
    counts->setBorderColor(color(CHART_BACKGROUND));
    auto* labels = new QBarCategoryAxis();
    int highest = 1;
    for (const CategoryCount& category : in_reading_order(summary_->top_categories)) {
        *counts << category.count;
        labels->append(qs(category.label));
        highest = std::max(highest, category.count);
    }
    categories->append(counts);
    categories->setLabelsVisible(true);
    categories_chart_->addSeries(categories);
    style_axis(labels);
    labels->setLabelsFont(verdana(compact_ ? 7 : 8));
    categories_chart_->addAxis(labels, names_side);
    categories->attachAxis(labels);
    QValueAxis* values = integer_axis(highest, compact_);
    categories_chart_->addAxis(values, values_side);
    categories->attachAxis(values);
    // Names a compact chart cuts short read in full under the pointer.
    for (QAbstractBarSeries* series : {averages, categories}) {
        const QStringList shown = series == averages ? names->categories() : labels->categories();
        connect(series, &QAbstractBarSeries::hovered, this, [shown](bool over, int index, QBarSet* set_over) {
            if (!over || index < 0 || index >= shown.size()) {
                QToolTip::hideText();
                return;
            }
            QToolTip::showText(QCursor::pos(),
                               QStringLiteral("%1 : %2").arg(shown.at(index), qs(french_decimal(set_over->at(index)))));
        });
    }
}

void ClassView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fit_to_size();
}

QString ClassView::corner_heading() const {
    return compact_ && shows_charts_ ? title_->text() : QString();
}

void ClassView::fit_to_size() {
    compact_ = height() < CHARTS_COMPACT_HEIGHT;
    if (shows_charts_ && summary_ && compact_ != drawn_compact_) {
        draw_summary();
    }
    // Compact, the five categories' names stand under their bars and need the width the
    // dictations' bars can spare.
    charts_row_->setStretch(0, compact_ ? 1 : 3);
    charts_row_->setStretch(1, compact_ ? 1 : 2);
    title_->setVisible(corner_heading().isEmpty());
    Q_EMIT corner_heading_changed();
    fit_chart(averages_chart_, compact_);
    fit_chart(categories_chart_, compact_);
}

} // namespace velora
