#pragma once

#include "base/ui/shared_context.h"
#include "store/result_query.h"

#include <QString>
#include <QTabWidget>

#include <memory>
#include <optional>
#include <string>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QTextEdit;

namespace velora {

class ClassView;
class CorrectionView;
class ProgressView;
class ResultsReader;
struct ResultDetail;

// Under the results table: the selected result ("Détail": the pupil's text alone, or its
// correction as the pupil saw it), a pupil's progress ("Progression") and a class's view
// ("Classe"). Each is read through the panel's reader when asked.
class ResultDetailTabs final : public QTabWidget {
    Q_OBJECT

public:
    ResultDetailTabs(std::shared_ptr<const SharedContext> context, ResultsReader* reader, QWidget* parent);

    // The invitation to select a row, in place of any result shown or awaited.
    void show_initial_detail();
    // The result of that id, read now; no id: the answer awaited for a row is dropped.
    void show_result(std::optional<long long> id);
    // The progress of the pupil of that name within `filter` (its pupil part aside), in the
    // "Progression" tab brought forward.
    void show_progress(const std::string& student, const ResultFilter& filter);
    // The pupil shown again within `filter`, the tab in front left as it is; the invitation to
    // choose a pupil once every filter is cleared.
    void follow_filter(const ResultFilter& filter);
    // The class `filter` names, as the other filters narrow it, in the "Classe" tab.
    void show_class(const ResultFilter& filter);
    // The charts are made at the first load, not with the window: a pupil's start never waits
    // for them.
    void ensure_chart_views();
    // True while the "Classe" tab is in front.
    bool shows_class_view() const;
    // True while "Progression" or "Classe" is in front.
    bool shows_charts() const;
    // The height at which the charts in front read well: the tab bar and the view's comfortable
    // height.
    int charts_height_wanted() const;
    // The title of the compact charts in front, shown beside the tabs; "" when none is.
    QString corner_heading() const;

Q_SIGNALS:
    // The teacher brought the "Classe" tab forward.
    void class_view_opened();
    // Another tab is in front: the panel gives the charts their height, or the table its part.
    void charts_shown_changed();
    void status_changed(const QString& message, bool is_error);

private:
    QWidget* build_detail();
    void show_detail(const ResultDetail& detail);

    void show_corner_heading();
    void read_progress(const std::string& student, const ResultFilter& filter, bool bring_forward);

    std::shared_ptr<const SharedContext> context_;
    ResultsReader* reader_;
    std::string progress_student_; // "" while the invitation is shown
    ProgressView* progress_view_ = nullptr;
    ClassView* class_view_ = nullptr;
    QLabel* corner_heading_ = nullptr;
    QStackedWidget* detail_stack_ = nullptr;
    QTextEdit* detail_text_ = nullptr;
    QLabel* detail_header_ = nullptr;
    CorrectionView* detail_correction_ = nullptr;
    QScrollArea* detail_correction_page_ = nullptr;
};

} // namespace velora
