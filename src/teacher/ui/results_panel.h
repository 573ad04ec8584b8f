#pragma once

#include "base/ui/rounded_frame.h"
#include "base/ui/shared_context.h"
#include "store/result_query.h"
#include "teacher/results_source.h"
#include "teacher/ui/source_requests.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QScrollArea;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTextEdit;
class QTimer;

namespace velora {

class ClassView;
class CorrectionView;
class ProgressView;
class ResultsTableModel;
class ResultsTableView;
struct PupilReport;

// The teacher's results: a filter bar, the table (sorted by a click on a heading), the detail of
// the selected row under it, and the reload, CSV export, error detail export, delete and logout
// buttons. Hidden until a login.
class ResultsPanel final : public RoundedFrame {
    Q_OBJECT

public:
    ResultsPanel(std::shared_ptr<const SharedContext> context, QWidget* parent);

    // Reads the results afresh (and the filter menus' choices); on failure the table keeps what
    // the last load gave. Every read of the room's server is made on a worker: the table keeps
    // its rows, saying it is loading, until the answer comes; a newer request replaces an older
    // one; a server that does not answer gives this PC's results, with the notice.
    void load_results();
    // Shows the results the filter bar asks for, in the order asked, without re-reading the menus.
    void apply_filters();
    // Empties every filter and shows all results.
    void clear_filters();
    // The first selected row's detail, read from the database now.
    void display_detailed_result();
    // Asks for a file and writes every result to it as CSV.
    void export_csv();
    // Asks for a file and writes every stored error to it as CSV, one record per error.
    void export_error_details();
    // Asks first ("Supprimer 3 résultats ?", no by default), then deletes the selected results.
    void delete_selected();
    // The pupil the teacher points at: the first selected row's, else the name in the pupil
    // filter; "" when neither.
    std::string chosen_pupil() const;
    // Asks for a file and writes the chosen pupil's report ("Bilan") to it as PDF.
    void export_report();
    // The progress of the pupil of that name, in the "Progression" tab brought forward.
    void show_progress(const std::string& pupil);
    // The class chosen in the filter, in the "Classe" tab.
    void show_class_view();

    // Empties the table.
    void clear();

    // The buttons work only while the area is open.
    void set_buttons_enabled(bool enabled);

    // The query the table shows.
    const ResultQuery& query() const { return query_; }
    // The table's model: what it shows and the memory it holds.
    const ResultsTableModel& model() const { return *results_model_; }
    // The ids of the selected rows, in table order.
    std::vector<long long> selected_ids() const;
    // Where the table reads: the room's server once it answered, else this PC.
    const ResultsSource& source() const { return *source_; }
    // The reads of the source still awaited.
    const SourceRequests& requests() const { return requests_; }

Q_SIGNALS:
    void logout_requested();
    void status_changed(const QString& message, bool is_error);

private:
    void build_filter_bar();
    QWidget* build_table();
    QWidget* build_detail();
    void build_buttons();
    using Channel = SourceRequests::Channel;
    // What a failed read of the room's server leads to, beyond this PC's results standing in.
    enum class AfterFallback {
        nothing,   // the table's own reload covers it
        tell,      // the failure is also told as the read's others are (a dialog)
        ask_again, // the same read, from this PC's results
    };
    // Reads through source_ (see SourceRequests): `read` gives the call that shows its result;
    // `failed` tells a failure other than the server's (a server's failure puts this PC's results
    // in the table, with the notice).
    void read_source(Channel channel, std::function<SourceRequests::Answer(const ResultsSource&)> read,
                     std::function<void(const std::exception&)> failed, AfterFallback after = AfterFallback::nothing);
    // The server went away: this PC's results stand in, with the notice.
    void fall_back_to_this_pc(const ResultsServerError& e);
    // The results server is asked on a worker (it may take its time-out to answer); this PC's
    // file at once.
    void open_source_then_load();
    void use_source(const TeacherSource& opened);
    void load_from_source();
    void reload_menus();
    void refill_menus(const ResultChoices& choices);
    ResultFilter filter_from_bar() const;
    // Queries query_ into the table (the menus' choices too when `with_menus`), then runs
    // `shown`; on failure the table keeps its rows.
    void show_rows(bool with_menus = false, std::function<void()> shown = {});
    // The table says whether it waits for the server.
    void show_table_loading(bool loading);
    void show_count(std::size_t shown);
    void show_initial_detail();
    void show_detail(const ResultDetail& detail);
    // Asks for a file and writes the report to it as PDF.
    void write_report(const PupilReport& report);
    void tell_export_failure(const std::exception& e);
    void ensure_chart_views();
    void update_delete_button();
    void update_buttons();

    std::shared_ptr<const SharedContext> context_;
    std::shared_ptr<const ResultsSource> source_;
    SourceRequests requests_;
    bool table_loading_ = false;
    QString count_before_loading_;
    ResultQuery query_;
    std::int64_t stored_count_ = 0;
    bool buttons_enabled_ = false;
    QComboBox* class_filter_ = nullptr;
    QComboBox* dictation_filter_ = nullptr;
    QComboBox* poste_filter_ = nullptr;
    QLineEdit* pupil_filter_ = nullptr;
    QDateEdit* from_filter_ = nullptr;
    QDateEdit* to_filter_ = nullptr;
    QSpinBox* score_filter_ = nullptr;
    QPushButton* clear_filters_btn_ = nullptr;
    QLabel* count_label_ = nullptr;
    QLabel* server_notice_ = nullptr;
    QTimer* pupil_typing_ = nullptr;
    QSplitter* splitter_ = nullptr;
    ResultsTableView* results_tree_ = nullptr;
    ResultsTableModel* results_model_ = nullptr;
    QTabWidget* detail_tabs_ = nullptr;
    ProgressView* progress_view_ = nullptr;
    ClassView* class_view_ = nullptr;
    QStackedWidget* detail_stack_ = nullptr;
    QTextEdit* detail_text_ = nullptr;
    QLabel* detail_header_ = nullptr;
    CorrectionView* detail_correction_ = nullptr;
    QScrollArea* detail_correction_page_ = nullptr;
    QPushButton* reload_btn_ = nullptr;
    QPushButton* export_btn_ = nullptr;
    QPushButton* export_errors_btn_ = nullptr;
    QPushButton* delete_btn_ = nullptr;
    QPushButton* report_btn_ = nullptr;
    QPushButton* logout_btn_ = nullptr;
};

} // namespace velora
