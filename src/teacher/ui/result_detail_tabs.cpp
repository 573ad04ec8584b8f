/*
 * Fills the tabs under the results table: one stored result, one pupil's progress and one class's
 * summary. Each kind of load has its own channel in the reader: a first function reads from the
 * source and hands back a second one, which puts the outcome in the widgets. When the results come
 * from a server, a loading message stands in until then. The detail page is built with the object
 * and the two chart tabs together at the first need, so code that may run earlier tests their
 * pointers for null. The pupil last asked for is remembered, so that a filter change can read them
 * again.
 */
#include "teacher/ui/result_detail_tabs.h"

#include "base/french_errors.h"
#include "base/ui/qt_text.h"
#include "base/ui/theme.h"
#include "correction/review_schedule.h"
#include "correction/ui/correction_view.h"
#include "teacher/result_detail.h"
#include "teacher/result_views.h"
#include "teacher/student_report.h"
#include "teacher/ui/filter_bar.h"
#include "teacher/ui/panel_label.h"
#include "teacher/ui/progress_view.h"
#include "teacher/ui/results_reader.h"
#include "teacher/ui/word_boxes_view.h"
#include "text/utf8.h"
#include "text/variant_markup.h"

#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextEdit>
#include <QVBoxLayout>

#include <iostream>

namespace velora {

namespace {

using Channel = ResultsReader::Channel;

QString initial_detail_text() {
    return QStringLiteral("Sélectionnez une ligne dans le tableau pour voir le texte de l'élève et la correction.");
}

QString no_student_text() {
    return QStringLiteral("Double-cliquez sur un résultat, ou tapez un prénom dans le filtre « Élève », pour voir "
                          "la progression de l’élève.");
}

QString no_class_chosen_text() {
    return QStringLiteral("Choisissez une classe dans le filtre pour voir sa synthèse.");
}

// Doubles as a marker: show_result compares the text box with this wording to learn whether the
// loading message is still there, so the text set and the text compared must both come from this
// function.
QString loading_detail_text() {
    return QStringLiteral("Chargement du résultat…");
}

} // namespace

// The reader is a bare pointer that nothing here deletes: it must stay alive as long as these tabs
// can ask for a read.
ResultDetailTabs::ResultDetailTabs(std::shared_ptr<const SharedContext> context, ResultsReader* reader, QWidget* parent)
    : QTabWidget(parent), context_(std::move(context)), reader_(reader) {
    setObjectName(QStringLiteral("detail_tabs"));
    addTab(build_detail(), QStringLiteral("Détail"));
    // Connected after the first tab is added: the first page of an empty tab widget becomes the
    // current one, and that change must not be announced. Later changes are announced whether the
    // teacher or setCurrentWidget makes them.
    connect(this, &QTabWidget::currentChanged, this, [this] {
        Q_EMIT charts_shown_changed();
        if (shows_class_view()) {
            Q_EMIT class_view_opened();
        }
    });
}

// Makes the page of the first tab and sets the detail_ pointers that the show_ methods use without
// a null test, so it must run in the constructor. Qt parents own all these widgets.
QWidget* ResultDetailTabs::build_detail() {
    auto* detail = new QWidget(this);
    detail->setObjectName(QStringLiteral("results_detail"));
    auto* column = new QVBoxLayout(detail);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(4);
    column->addWidget(
        make_panel_label(detail, QStringLiteral("Détail de la Correction (Sélectionnez une ligne)"), verdana(12, true)),
        0, Qt::AlignLeft);
    // The pupil's text alone (or the invitation to select a row), or the coloured correction.
    detail_stack_ = new QStackedWidget(detail);
    detail_stack_->setObjectName(QStringLiteral("detail_stack"));
    detail_text_ = new QTextEdit(detail_stack_);
    detail_text_->setObjectName(QStringLiteral("detail_text"));
    detail_text_->setAcceptRichText(false);
    detail_text_->setReadOnly(true);
    detail_text_->setMinimumHeight(80);
    detail_text_->setFont(verdana(16));
    detail_text_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    detail_text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    detail_text_->setPlainText(initial_detail_text());
    detail_stack_->addWidget(detail_text_);

    // The correction keeps its own height and scrolls as a whole when the panel is short.
    detail_correction_page_ = new QScrollArea(detail_stack_);
    detail_correction_page_->setObjectName(QStringLiteral("detail_correction_page"));
    // The page takes the width of the scroll area, so the header can wrap, but does not shrink
    // below its minimum height.
    detail_correction_page_->setWidgetResizable(true);
    detail_correction_page_->setFrameShape(QFrame::NoFrame);
    auto* corrected = new QWidget(detail_correction_page_);
    auto* corrected_column = new QVBoxLayout(corrected);
    corrected_column->setContentsMargins(0, 0, 0, 0);
    corrected_column->setSpacing(4);
    detail_header_ = make_panel_label(corrected, QString(), verdana(11, true));
    detail_header_->setObjectName(QStringLiteral("detail_header"));
    // The header is made from stored text. Left to guess the format, the label could read a "<" in
    // it as markup.
    detail_header_->setTextFormat(Qt::PlainText);
    detail_header_->setWordWrap(true);
    corrected_column->addWidget(detail_header_);
    detail_correction_ = new CorrectionView(corrected);
    detail_correction_->setObjectName(QStringLiteral("detail_correction"));
    // With a 300 px panel, the page still asks for these 420 px plus its header, and the scroll
    // area shows a bar instead of squeezing the correction.
    detail_correction_->setMinimumHeight(420);
    corrected_column->addWidget(detail_correction_, 1);
    detail_correction_page_->setWidget(corrected);
    detail_stack_->addWidget(detail_correction_page_);
    column->addWidget(detail_stack_, 1);
    return detail;
}

// Also the way back when a loading message gets no result. The awaited answer is dropped first, or
// it could replace the invitation later.
void ResultDetailTabs::show_initial_detail() {
    reader_->requests().drop(Channel::detail); // for a row the table may no longer show
    detail_text_->setPlainText(initial_detail_text());
    detail_correction_->clear();
    detail_stack_->setCurrentWidget(detail_text_);
}

void ResultDetailTabs::ensure_chart_views() {
    // The corner label and both chart views are made in this one pass, so this pointer stands for
    // all three here and in the other methods.
    if (progress_view_ != nullptr) {
        return;
    }
    // A short window: the title of the compact charts in front beside the tabs, not above the charts.
    corner_heading_ = make_panel_label(this, QString(), verdana(10, true));
    corner_heading_->setObjectName(QStringLiteral("detail_corner_heading"));
    set_text_color(corner_heading_, ThemeRole::info);
    corner_heading_->setContentsMargins(12, 0, 4, 0);
    setCornerWidget(corner_heading_, Qt::TopRightCorner);
    progress_view_ = new ProgressView(this);
    progress_view_->show_message(no_student_text());
    addTab(progress_view_, QStringLiteral("Progression"));
    class_view_ = new ClassView(this);
    class_view_->show_message(no_class_chosen_text());
    addTab(class_view_, QStringLiteral("Classe"));
    // Connected here and not in the constructor, because show_corner_heading uses the label
    // without a null test. The direct call below sets the first state, since no signal has come
    // yet.
    connect(progress_view_, &ProgressView::corner_heading_changed, this, &ResultDetailTabs::show_corner_heading);
    connect(class_view_, &ClassView::corner_heading_changed, this, &ResultDetailTabs::show_corner_heading);
    connect(this, &QTabWidget::currentChanged, this, &ResultDetailTabs::show_corner_heading);
    show_corner_heading();
}

// With the detail tab in front neither branch is taken: the heading stays empty and the label is
// hidden, as it is when the charts in front are not compact.
void ResultDetailTabs::show_corner_heading() {
    QString heading;
    if (currentWidget() == progress_view_) {
        heading = progress_view_->corner_heading();
    } else if (currentWidget() == class_view_) {
        heading = class_view_->corner_heading();
    }
    corner_heading_->setText(heading);
    corner_heading_->setVisible(!heading.isEmpty());
}

QString ResultDetailTabs::corner_heading() const {
    // isVisibleTo asks whether the label would show within these tabs, so the answer holds even
    // while the window itself is not on screen. The null test covers calls made before the charts
    // exist.
    return corner_heading_ != nullptr && corner_heading_->isVisibleTo(this) ? corner_heading_->text() : QString();
}

bool ResultDetailTabs::shows_class_view() const {
    return class_view_ != nullptr && currentWidget() == class_view_;
}

bool ResultDetailTabs::shows_charts() const {
    // Without the null test, a tab widget with no page, whose current widget is null, would match
    // a view not yet made.
    return progress_view_ != nullptr && (currentWidget() == progress_view_ || currentWidget() == class_view_);
}

int ResultDetailTabs::charts_height_wanted() const {
    // A tab bar asking for 30 px gives 30 + 200 = 230 px.
    return tabBar()->sizeHint().height() + CHARTS_COMFORTABLE_HEIGHT;
}

void ResultDetailTabs::show_result(std::optional<long long> id) {
    if (!id) {
        // What is already on screen stays; show_initial_detail is the call that also clears it.
        reader_->requests().drop(Channel::detail);
        return;
    }
    // For results that are not on a server, the previous one stays in view until the new one
    // replaces it, which avoids a flash of the loading text.
    if (reader_->is_server()) {
        detail_text_->setPlainText(loading_detail_text());
        detail_stack_->setCurrentWidget(detail_text_);
    }
    reader_->read(
        Channel::detail,
        [this, id = *id](const ResultsSource& source) {
            // The result sits behind a shared pointer so that the function handed back can be
            // copied without copying the whole result. An empty optional means that the id was not
            // found.
            auto detail = std::make_shared<const std::optional<ResultDetail>>(source.find(id));
            return [this, detail] {
                if (*detail) {
                    show_detail(**detail);
                } else if (detail_text_->toPlainText() == loading_detail_text()) {
                    show_initial_detail(); // gone from the server meanwhile
                }
            };
        },
        [this](const std::exception& e) {
            // A failed read replaces the loading message, which would otherwise stay for good, but
            // leaves any other text alone. The failure itself goes to the log and the status line
            // in both cases.
            if (detail_text_->toPlainText() == loading_detail_text()) {
                show_initial_detail();
            }
            std::cerr << "[ERREUR RÉSULTATS] " << e.what() << std::endl;
            Q_EMIT status_changed(QStringLiteral("Erreur lors de la lecture du résultat : ") + qs(french_failure(e)),
                                  true);
        });
}

void ResultDetailTabs::show_detail(const ResultDetail& detail) {
    // As the pupil saw it, from what was stored with it; a result of an older version shows its
    // text alone.
    const std::optional<CorrectionReport> report = stored_correction(detail);
    if (!report) {
        detail_text_->setPlainText(QString::fromStdString(format_result_detail(detail.row)));
        detail_stack_->setCurrentWidget(detail_text_);
        return;
    }
    // The lines are joined as UTF-8 and trimmed at the end: with no recorded errors the text would
    // finish on the newline added after the provenance.
    std::string header = format_result_header(detail.row);
    header += provenance_line(detail) + "\n";
    if (!detail.errors.empty()) {
        header += "Erreurs enregistrées : " + categories_line(count_categories(detail.errors));
    }
    detail_header_->setText(qs(trim_white_space(header)));
    // When no reference text is found for the dictation, the view is given an empty one and the
    // stored report is still shown.
    detail_correction_->show_report(
        *report, text_with_variants_shown(reference_of(detail, context_->paths.dictees_dir).value_or("")));
    detail_correction_->show_attempts(qs(attempts_line(detail.row.attempt, detail.row.first_score, detail.row.score)));
    // Brought forward last, once header, report and attempts all belong to this result.
    detail_stack_->setCurrentWidget(detail_correction_page_);
}

void ResultDetailTabs::show_progress(const std::string& student, const ResultFilter& filter) {
    if (!student.empty()) {
        read_progress(student, filter, true);
    }
}

void ResultDetailTabs::follow_filter(const ResultFilter& filter) {
    // An empty name means that no pupil is followed, so a filter change costs no read and does not
    // create the charts.
    if (progress_student_.empty() || progress_view_ == nullptr) {
        return;
    }
    // A filter equal to a default one has nothing set. The awaited answer is dropped before the
    // pupil is forgotten, or it would bring back their charts over the invitation.
    if (filter == ResultFilter{}) {
        reader_->requests().drop(Channel::progress);
        progress_student_.clear();
        progress_view_->show_message(no_student_text());
        return;
    }
    read_progress(progress_student_, filter, false);
}

void ResultDetailTabs::read_progress(const std::string& student, const ResultFilter& filter, bool bring_forward) {
    // Must come first: everything below, the two answers included, uses progress_view_ without a
    // null test.
    ensure_chart_views();
    // Recorded before the read, so a filter change made while waiting already follows this pupil.
    // follow_filter passes this very member, and assigning a string to itself is harmless.
    progress_student_ = student;
    if (reader_->is_server()) {
        progress_view_->show_message(loading_results_text());
        // The tab comes forward at once so that the loading message is seen. For other sources it
        // waits for the answer and opens on finished charts.
        if (bring_forward) {
            setCurrentWidget(progress_view_);
        }
    }
    // Name, filter and database are captured by value, as the caller's references may be gone when
    // these functions run.
    reader_->read(
        Channel::progress,
        [this, student, filter, bring_forward, database = context_->database](const ResultsSource& source) {
            auto report = std::make_shared<std::optional<StudentReport>>(build_student_report(source, student, filter));
            // The review boxes are this PC's, wherever the results are read from.
            auto boxes = std::make_shared<std::vector<WordBox>>();
            // A failure here is logged and leaves the list empty: the boxes are an extra, and the
            // report already read is still shown.
            try {
                *boxes = review_word_boxes(database, student);
            } catch (const std::exception& e) {
                std::cerr << "[RÉVISION] " << e.what() << std::endl;
            }
            return [this, student, report, boxes, bring_forward] {
                if (*report) {
                    progress_view_->show_student(**report);
                    progress_view_->word_boxes().show_boxes(*boxes);
                } else {
                    progress_view_->show_message(qs(no_results_for_student(student)));
                }
                if (bring_forward) {
                    setCurrentWidget(progress_view_);
                }
            };
        },
        [this](const std::exception& e) {
            progress_view_->show_message(no_student_text());
            Q_EMIT status_changed(load_failure_status(e), true);
        },
        ResultsReader::AfterFallback::ask_again);
}

void ResultDetailTabs::show_class(const ResultFilter& chosen) {
    ensure_chart_views();
    // The name and the summary below both need a class, so without one nothing is read.
    if (!chosen.cls) {
        class_view_->show_message(no_class_chosen_text());
        return;
    }
    // The class's results as the other filters narrow them, whichever pupil is typed.
    ResultFilter filter = chosen;
    // Cleared in the copy, so the caller's filter keeps its pupil. The class, like the other
    // criteria, stays.
    filter.student.clear();
    filter.student_whole = false;
    const QString name = class_display_name(*chosen.cls);
    if (reader_->is_server()) {
        class_view_->show_message(loading_results_text());
    }
    reader_->read(
        Channel::class_view,
        [this, filter, name](const ResultsSource& source) {
            auto summary = std::make_shared<const ClassSummary>(build_class_summary(source, filter));
            return [this, name, summary] {
                // Zero is settled here, so the title below starts at one: "1 résultat", then "2
                // résultats".
                if (summary->result_count == 0) {
                    class_view_->show_message(QStringLiteral("Classe %1 : aucun résultat pour ces filtres.").arg(name));
                    return;
                }
                class_view_->show_summary(*summary,
                                          QStringLiteral("Classe %1 : %2 résultat%3")
                                              .arg(name)
                                              .arg(summary->result_count)
                                              .arg(summary->result_count >= 2 ? QStringLiteral("s") : QString()));
            };
        },
        [this](const std::exception& e) {
            class_view_->show_message(no_class_chosen_text());
            Q_EMIT status_changed(load_failure_status(e), true);
        });
}

} // namespace velora
