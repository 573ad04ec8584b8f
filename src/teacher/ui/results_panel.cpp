/*
 * Builds the teacher's results view and keeps its parts in step with one query, query_, made of
 * the filter bar's filter and the table's sort order. A change to either goes through show_rows,
 * which reads by way of the reader and then, in its answer, fills the table, the count and the
 * detail tabs. A full load first settles the source, the room's server or this PC, and use_source
 * must come before load_from_source, because the filter bar and the rows depend on it. When the
 * reader reports that the server failed, the same two steps run again with this PC's results.
 * Login state, pending reads and the selection together decide which buttons work.
 */
#include "teacher/ui/results_panel.h"

#include "base/french_errors.h"
#include "base/ui/dialogs.h"
#include "base/ui/qt_text.h"
#include "base/ui/theme.h"
#include "teacher/teacher_access.h"
#include "teacher/ui/filter_bar.h"
#include "teacher/ui/panel_label.h"
#include "teacher/ui/result_detail_tabs.h"
#include "teacher/ui/result_exports.h"
#include "teacher/ui/results_reader.h"
#include "teacher/ui/results_table.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <iostream>

namespace velora {

namespace {

using Channel = ResultsReader::Channel;

// The log-out button in the stop colour, in every state.
QString logout_style() {
    // The four colours are filled in when the button is built, in the order %1 to %4: normal,
    // hover, then background and text while disabled.
    return QStringLiteral("QPushButton { background-color: %1; color: white; }"
                          "QPushButton:hover { background-color: %2; }"
                          "QPushButton:disabled { background-color: %3; color: %4; }")
        .arg(theme_hex(ThemeRole::danger), theme_hex(ThemeRole::danger_hover), theme_hex(ThemeRole::danger_disabled),
             theme_hex(ThemeRole::muted));
}

} // namespace

// Parts are created in the order they need each other: the reader first, since the detail tabs and
// the exports keep a pointer to it, and the filter bar before reload_menus fills it.
ResultsPanel::ResultsPanel(std::shared_ptr<const SharedContext> context, QWidget* parent)
    // Inner panels stand out a shade from the tab's container.
    : RoundedFrame(parent, 8, theme_color(ThemeRole::panel)), context_(std::move(context)) {
    setObjectName(QStringLiteral("results_panel"));
    // The reader starts on this PC's results, so source() has something to read before any login
    // and before a server has answered.
    reader_ = new ResultsReader(context_->poster,
                                local_results_source(context_->database, context_->config.results.poste), this);
    connect(reader_, &ResultsReader::server_failed, this, &ResultsPanel::fall_back_to_this_pc);
    connect(reader_, &ResultsReader::waiting_changed, this, &ResultsPanel::update_buttons);
    auto* panel = new QVBoxLayout(this);
    panel->setContentsMargins(14, 12, 14, 12);
    panel->setSpacing(8);
    panel->addWidget(
        make_panel_label(this, QStringLiteral("\U0001F4CA Tableau des Résultats Récents"), verdana(14, true)), 0,
        Qt::AlignLeft);

    filter_bar_ = new ResultFilterBar(this);
    connect(filter_bar_, &ResultFilterBar::filter_changed, this, &ResultsPanel::show_filtered);
    panel->addWidget(filter_bar_);
    count_label_ = make_panel_label(this, QString(), verdana(10));
    count_label_->setObjectName(QStringLiteral("results_count_label"));
    panel->addWidget(count_label_);
    server_notice_ = make_panel_label(this, qs(std::string(SERVER_UNREACHABLE_NOTICE)), verdana(10, true));
    server_notice_->setObjectName(QStringLiteral("server_notice"));
    set_text_color(server_notice_, ThemeRole::error);
    server_notice_->hide();
    panel->addWidget(server_notice_);
    // Reads this PC's source directly, so the menus are filled before the table exists; show_rows
    // could not be used here, as it needs the table and the detail tabs.
    reload_menus();

    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setObjectName(QStringLiteral("results_splitter"));
    splitter_->setChildrenCollapsible(false);
    table_ = new ResultsTable(this);
    // The delete button depends on the selection as much as the detail does, so both follow each
    // change.
    connect(table_, &ResultsTable::selection_changed, this, [this] {
        display_detailed_result();
        update_delete_button();
    });
    connect(table_, &ResultsTable::student_activated, this, &ResultsPanel::show_progress);
    connect(table_, &ResultsTable::sort_requested, this, &ResultsPanel::sort_by);
    splitter_->addWidget(table_);
    // Under the table: the selected result, a pupil's progress, the class's view.
    detail_tabs_ = new ResultDetailTabs(context_, reader_, this);
    connect(detail_tabs_, &ResultDetailTabs::class_view_opened, this, &ResultsPanel::show_class_view);
    connect(detail_tabs_, &ResultDetailTabs::charts_shown_changed, this, &ResultsPanel::place_splitter);
    connect(detail_tabs_, &ResultDetailTabs::status_changed, this, &ResultsPanel::status_changed);
    splitter_->addWidget(detail_tabs_);
    // The table has the larger part to begin with; the line moves both ways.
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 1);
    // Only the proportion counts, as the splitter scales the sizes to its real height: 1100 to 900
    // is the 55/45 split that place_splitter works out.
    splitter_->setSizes({1100, 900});
    // Qt raises this signal for a drag of the handle and not for setSizes, so place_splitter's own
    // calls do not count as the teacher's choice.
    connect(splitter_, &QSplitter::splitterMoved, this, [this] { splitter_moved_ = true; });
    panel->addWidget(splitter_, 1);

    exports_ = new ResultExports(context_, reader_, this);
    connect(exports_, &ResultExports::status_changed, this, &ResultsPanel::status_changed);
    build_buttons();
}

// Runs last in the constructor, since the row of buttons goes under the splitter in the panel's
// layout.
void ResultsPanel::build_buttons() {
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    buttons->addStretch(1);
    // Each disabled until a login opens the area.
    const auto add = [this, buttons](const QString& text, const char* name, auto action) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setEnabled(false);
        connect(button, &QPushButton::clicked, this, action);
        buttons->addWidget(button);
        return button;
    };
    reload_btn_ = add(QStringLiteral("\U0001F504 Recharger"), "reload_btn", [this] { load_results(); });
    export_btn_ = add(QStringLiteral("\U0001F4E5 Export CSV"), "export_btn", [this] { export_csv(); });
    export_errors_btn_ =
        add(QStringLiteral("Exporter le détail des erreurs"), "export_errors_btn", [this] { export_error_details(); });
    report_btn_ = add(QStringLiteral("\U0001F4C4 Bilan PDF"), "report_btn", [this] { export_report(); });
    report_btn_->setToolTip(QStringLiteral("Bilan de l’élève de la ligne choisie (ou du prénom filtré)"));
    delete_btn_ = add(QStringLiteral("\U0001F5D1 Supprimer"), "delete_btn", [this] { delete_selected(); });
    logout_btn_ = add(QStringLiteral("\U0001F6AA Déconnexion"), "logout_btn", [this] { Q_EMIT logout_requested(); });
    logout_btn_->setStyleSheet(logout_style());
    // The cast holds because the constructor gave the panel a QVBoxLayout; another kind of layout
    // there would have to change this line too.
    static_cast<QVBoxLayout*>(layout())->addLayout(buttons);
}

void ResultsPanel::resizeEvent(QResizeEvent* event) {
    RoundedFrame::resizeEvent(event);
    place_splitter();
}

// Until the teacher moves the line, the table keeps the larger part at any height; while charts
// are in front of a short window they get the height they read well at, the table keeping its
// three rows.
void ResultsPanel::place_splitter() {
    // The flag is not reset, so after one drag neither a resize nor a change of tab moves the line
    // again.
    if (splitter_moved_) {
        return;
    }
    const int height = splitter_->height() - splitter_->handleWidth();
    // The table gets 55 % and the detail the rest: of 1000 pixels, 550 and 450. The subtraction
    // gives the detail the rounding remainder, so the two parts add up to the height.
    int detail = height - height * 55 / 100;
    if (detail_tabs_->shows_charts()) {
        // Charts may enlarge the detail but not shrink it below its 45 %, nor push the table under
        // its minimum. With charts wanting 600 and a table minimum of 150, a height of 1000 gives
        // the detail 600; a height of 500 gives it min(600, 350) = 350 and leaves the table 150.
        detail = std::max(detail,
                          std::min(detail_tabs_->charts_height_wanted(), height - table_->minimumSizeHint().height()));
    }
    splitter_->setSizes({height - detail, detail});
}

const ResultsTableModel& ResultsPanel::model() const {
    return table_->model();
}

const ResultsSource& ResultsPanel::source() const {
    return reader_->source();
}

const SourceRequests& ResultsPanel::requests() const {
    return reader_->requests();
}

void ResultsPanel::clear() {
    table_->clear();
}

void ResultsPanel::set_buttons_enabled(bool enabled) {
    // Also read by sort_by, which queries nothing while the area is closed.
    buttons_enabled_ = enabled;
    if (!enabled) {
        // Logged out: what the server still sends is for nobody.
        reader_->requests().drop_all();
        // The read that would have ended the loading state was just dropped, so it is ended here.
        show_table_loading(false);
    }
    update_buttons();
}

// Runs on login, on logout and each time the reader says its pending reads changed, so an export
// button comes back once its own read is over.
void ResultsPanel::update_buttons() {
    // These two depend on the login alone: a reload or a logout stays possible while a read is
    // pending.
    for (QPushButton* button : {reload_btn_, logout_btn_}) {
        button->setEnabled(buttons_enabled_);
    }
    // One export of each kind at a time: a second would race the first for the same file.
    const SourceRequests& requests = reader_->requests();
    export_btn_->setEnabled(buttons_enabled_ && !requests.waiting(Channel::results_csv));
    export_errors_btn_->setEnabled(buttons_enabled_ && !requests.waiting(Channel::errors_csv));
    report_btn_->setEnabled(buttons_enabled_ && !requests.waiting(Channel::report));
    update_delete_button();
}

void ResultsPanel::update_delete_button() {
    // The server's results are not deleted from a PC: its account may only add and read.
    delete_btn_->setEnabled(buttons_enabled_ && !reader_->is_server() && table_->has_selection());
}

// This PC's choices, before any login.
void ResultsPanel::reload_menus() {
    ResultChoices choices;
    try {
        // Called without the reader's request channels, so it runs at once on this thread. If it
        // throws, the choices stay empty and the menus are still refilled.
        choices = reader_->source().choices();
    } catch (const std::exception& e) {
        std::cerr << "[ERREUR RÉSULTATS] " << e.what() << std::endl;
    }
    filter_bar_->refill_menus(choices);
}

// With 12 rows shown of 340 stored the text is "Affichage de 12/340 résultats."; an empty store
// with no filter gives 0/0, and the other sentence is kept for a filter that matches nothing.
void ResultsPanel::show_count(std::size_t shown) {
    const QString text = shown == 0 && query_.filter != ResultFilter{}
                             ? QStringLiteral("Aucun résultat pour ces filtres.")
                             : QStringLiteral("Affichage de %1/%2 résultats.").arg(shown).arg(stored_count_);
    count_label_->setText(text);
    Q_EMIT status_changed(text, false);
}

// Works in two halves: the first lambda only reads, and may run on a worker, so it must touch
// neither widgets nor members; the lambda it returns applies the result to the panel. The query is
// copied into `asked`, so a filter or sort changed meanwhile does not alter a read under way.
void ResultsPanel::show_rows(bool with_menus, std::function<void()> shown) {
    struct Read {
        // Filled exactly when with_menus is set, the condition under which the answer dereferences
        // it.
        std::optional<ResultChoices> choices;
        std::int64_t count = 0;
        ResultsTableModel::Rows rows;
    };
    if (reader_->is_server()) {
        show_table_loading(true);
    }
    // The new rows are gathered beside the old ones, which the table shows until the swap.
    reader_->read(
        Channel::table,
        [this, with_menus, asked = query_, shown = std::move(shown)](const ResultsSource& source) {
            // Held by pointer so that both halves share one set of rows instead of copying it.
            auto read = std::make_shared<Read>();
            if (with_menus) {
                read->choices = source.choices();
            }
            // Takes no filter: this is the total, the second number of the count label.
            read->count = source.count();
            source.for_each_summary(asked, [&read](const ResultSummary& row) { read->rows.add(row); });
            return [this, with_menus, asked, shown, read] {
                // Must come before show_count: ending the loading state puts the old count text
                // back, which would otherwise overwrite the new one.
                show_table_loading(false);
                if (with_menus) {
                    filter_bar_->refill_menus(*read->choices);
                    // A choice the menus no longer offer is no longer asked.
                    const ResultFilter filter = filter_bar_->filter();
                    if (filter != asked.filter) {
                        query_.filter = filter;
                        // The rows just read are discarded, as they answer a filter that no longer
                        // stands, for example one on a pupil whose last result was deleted.
                        // Passing false keeps the second read from refilling the menus, so this
                        // cannot repeat, and `shown` goes along to run once, after the rows that
                        // are really displayed.
                        show_rows(false, shown);
                        return;
                    }
                }
                stored_count_ = read->count;
                // The size and the single pupil are taken before set_rows, which moves the rows
                // away.
                const std::size_t count = read->rows.size();
                const std::optional<std::string> one_student =
                    !asked.filter.student.empty() && count > 0 ? read->rows.single_student() : std::nullopt;
                table_->set_rows(std::move(read->rows));
                show_count(count);
                detail_tabs_->show_initial_detail();
                update_delete_button();
                // A pupil filter that names one pupil shows that pupil's progress; a pupil shown
                // follows the filter, as the table does.
                if (one_student) {
                    show_progress(*one_student);
                } else {
                    detail_tabs_->follow_filter(asked.filter);
                }
                // The class view has its own reading of the filter, so it is asked again when it
                // is in front.
                if (detail_tabs_->shows_class_view()) {
                    show_class_view();
                }
                // Last, so that a status message sent by the caller replaces the one from
                // show_count. It does not run when the read fails.
                if (shown) {
                    shown();
                }
            };
        },
        [this](const std::exception& e) {
            // The table keeps what the last load gave.
            show_table_loading(false);
            Q_EMIT status_changed(load_failure_status(e), true);
        });
}

void ResultsPanel::show_table_loading(bool loading) {
    // Without this test a second call with true would save the loading text itself as the count to
    // put back.
    if (loading == table_loading_) {
        return;
    }
    table_loading_ = loading;
    if (loading) {
        count_before_loading_ = count_label_->text();
        count_label_->setText(loading_results_text());
    } else {
        // The rows that come next say their own count; until then, the one of the rows shown.
        count_label_->setText(count_before_loading_);
    }
    table_->set_loading(loading);
}

// The exception's plain text becomes the notice's tooltip and its diagnostic goes to the error
// log, both through use_source. The load that follows also refills the menus, whose choices came
// from the server.
void ResultsPanel::fall_back_to_this_pc(const ResultsServerError& e) {
    use_source(
        {local_results_source(context_->database, context_->config.results.poste), true, e.what(), e.diagnostic()});
    load_from_source();
}

void ResultsPanel::show_progress(const std::string& student) {
    detail_tabs_->show_progress(student, query_.filter);
}

void ResultsPanel::show_class_view() {
    detail_tabs_->show_class(query_.filter);
}

void ResultsPanel::load_results() {
    detail_tabs_->ensure_chart_views();
    Q_EMIT status_changed(QStringLiteral("Chargement des résultats de la base de données..."), false);
    // With a server configured, each reload tries to open it again, so an earlier fall back to
    // this PC lasts only until the server answers.
    if (context_->config.results.server.empty()) {
        load_from_source();
        return;
    }
    open_source_then_load();
}

void ResultsPanel::open_source_then_load() {
    // The loading state starts before the server is tried. It is ended by use_source when a source
    // comes back, even this PC's, and by the second callback when none does.
    show_table_loading(true);
    reader_->open(
        context_->config.results, context_->database, context_->results_server_timeout,
        [this](const TeacherSource& opened) {
            use_source(opened);
            load_from_source();
        },
        [this] {
            show_table_loading(false);
            Q_EMIT status_changed(QStringLiteral("Erreur lors du chargement des résultats."), true);
        });
}

// The Poste column and filter with the server's rows; the notice when this PC's stand in.
void ResultsPanel::use_source(const TeacherSource& opened) {
    reader_->use(opened.source);
    // Changing the source drops the pending table read, which can then no longer end the loading
    // state itself.
    show_table_loading(false);
    if (opened.server_unreachable) {
        std::cerr << opened.diagnostic << std::endl;
    }
    server_notice_->setToolTip(qs(opened.failure));
    // Also hides the notice again when a later load does reach the server.
    server_notice_->setVisible(opened.server_unreachable);
    filter_bar_->set_shows_poste(reader_->is_server());
    table_->set_show_poste(reader_->is_server());
}

// Takes the filter from the bar without going through show_filtered, which would skip the read
// when the filter is unchanged; here the source may have changed instead. The sort order is kept.
void ResultsPanel::load_from_source() {
    query_.filter = filter_bar_->filter();
    show_rows(true, [this] {
        // isHidden looks at the label's own flag, whereas isVisible would also be false while the
        // panel itself is not on screen. The notice replaces the row count on the status line.
        if (!server_notice_->isHidden()) {
            Q_EMIT status_changed(qs(std::string(SERVER_UNREACHABLE_NOTICE)), true);
        }
    });
}

// Nothing is read here: a changed filter comes back through filter_changed to show_filtered, which
// queries the rows.
void ResultsPanel::apply_filters() {
    filter_bar_->apply();
}

void ResultsPanel::clear_filters() {
    filter_bar_->clear();
}

void ResultsPanel::show_filtered(const ResultFilter& filter) {
    if (filter == query_.filter) {
        return;
    }
    query_.filter = filter;
    show_rows();
}

void ResultsPanel::sort_by(ResultColumn column, bool descending) {
    if (column == query_.sort && descending == query_.descending) {
        return;
    }
    query_.sort = column;
    query_.descending = descending;
    // While the area is closed the order is only remembered, and the next load uses it.
    if (buttons_enabled_) {
        show_rows();
    }
}

std::vector<long long> ResultsPanel::selected_ids() const {
    return table_->selected_ids();
}

void ResultsPanel::display_detailed_result() {
    const std::vector<long long> ids = selected_ids();
    // The first selected row in table order, whichever was clicked first; its texts are read now.
    detail_tabs_->show_result(ids.empty() ? std::nullopt : std::optional<long long>(ids.front()));
}

void ResultsPanel::delete_selected() {
    const std::vector<long long> ids = selected_ids();
    // The button's state is not relied on alone, since this method is public: access must be open
    // at the moment of deletion.
    if (ids.empty() || !context_->teacher_access->is_open()) {
        return;
    }
    const QString question = ids.size() == 1 ? QStringLiteral("Supprimer 1 résultat ?")
                                             : QStringLiteral("Supprimer %1 résultats ?").arg(ids.size());
    if (!context_->dialogs->ask_yes_no(window(), QStringLiteral("Supprimer"), question)) {
        return;
    }
    std::size_t deleted = 0;
    try {
        // Runs directly on this thread, which suits this PC's file; update_delete_button keeps the
        // button off while the server is the source.
        deleted = reader_->source().delete_results(ids);
    } catch (const std::exception& e) {
        // Nothing was deleted: the deletion is one transaction.
        std::cerr << "[ERREUR SUPPRESSION] " << e.what() << std::endl;
        context_->dialogs->show_error(window(), QStringLiteral("Erreur suppression"),
                                      QStringLiteral("Aucun résultat supprimé : ") + qs(french_failure(e)));
        return;
    }
    // The menus are read again because a deletion can remove the last result behind one of their
    // choices.
    show_rows(true, [this, deleted] {
        Q_EMIT status_changed(deleted == 1 ? QStringLiteral("1 résultat supprimé.")
                                           : QStringLiteral("%1 résultats supprimés.").arg(deleted),
                              false);
    });
}

std::string ResultsPanel::chosen_student() const {
    if (std::optional<std::string> selected = table_->selected_student()) {
        return *selected;
    }
    // The name as typed in the filter, which may be empty; export_report then tells the teacher
    // how to choose a pupil.
    return filter_bar_->typed_student();
}

void ResultsPanel::export_report() {
    exports_->export_report(chosen_student(), query_.filter);
}

void ResultsPanel::export_csv() {
    exports_->export_csv(query_);
}

void ResultsPanel::export_error_details() {
    exports_->export_error_details();
}

} // namespace velora
