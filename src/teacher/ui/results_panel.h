#pragma once

#include "base/ui/rounded_frame.h"
#include "base/ui/shared_context.h"
#include "store/result_query.h"
#include "teacher/results_source.h"
#include "teacher/ui/source_requests.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QSplitter;

namespace velora {

class ResultDetailTabs;
class ResultExports;
class ResultFilterBar;
class ResultsReader;
class ResultsTable;
class ResultsTableModel;

// The teacher's results: a filter bar, the table (sorted by a click on a heading), the detail of
// the selected row under it, and the reload, CSV export, error detail export, delete and logout
// buttons. Hidden until a login. The panel reads the table's rows and wires its parts: the
// filter bar's filter and the table's order make the query, the table's selection the detail.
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
    std::string chosen_student() const;
    // Asks for a file and writes the chosen pupil's report ("Bilan") to it as PDF.
    void export_report();
    // The progress of the pupil of that name, in the "Progression" tab brought forward.
    void show_progress(const std::string& student);
    // The class chosen in the filter, in the "Classe" tab.
    void show_class_view();

    // Empties the table.
    void clear();

    // The buttons work only while the area is open.
    void set_buttons_enabled(bool enabled);

    // The query the table shows.
    const ResultQuery& query() const { return query_; }
    // The table's model: what it shows and the memory it holds.
    const ResultsTableModel& model() const;
    // The ids of the selected rows, in table order.
    std::vector<long long> selected_ids() const;
    // Where the table reads: the room's server once it answered, else this PC.
    const ResultsSource& source() const;
    // The reads of the source still awaited.
    const SourceRequests& requests() const;

Q_SIGNALS:
    void logout_requested();
    void status_changed(const QString& message, bool is_error);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build_buttons();
    void place_splitter();
    // The server went away: this PC's results stand in, with the notice.
    void fall_back_to_this_pc(const ResultsServerError& e);
    // The results server is asked on a worker (it may take its time-out to answer); this PC's
    // file at once.
    void open_source_then_load();
    void use_source(const TeacherSource& opened);
    void load_from_source();
    void reload_menus();
    // The filter bar's filter, when it asks for other rows than the table shows.
    void show_filtered(const ResultFilter& filter);
    // A click on a heading: the rows in that order.
    void sort_by(ResultColumn column, bool descending);
    // Queries query_ into the table (the menus' choices too when `with_menus`), then runs
    // `shown`; on failure the table keeps its rows.
    void show_rows(bool with_menus = false, std::function<void()> shown = {});
    // The table says whether it waits for the server.
    void show_table_loading(bool loading);
    void show_count(std::size_t shown);
    void update_delete_button();
    void update_buttons();

    std::shared_ptr<const SharedContext> context_;
    ResultsReader* reader_ = nullptr;
    bool table_loading_ = false;
    QString count_before_loading_;
    ResultQuery query_;
    std::int64_t stored_count_ = 0;
    bool buttons_enabled_ = false;
    ResultFilterBar* filter_bar_ = nullptr;
    QLabel* count_label_ = nullptr;
    QLabel* server_notice_ = nullptr;
    QSplitter* splitter_ = nullptr;
    bool splitter_moved_ = false; // by the teacher
    ResultsTable* table_ = nullptr;
    ResultDetailTabs* detail_tabs_ = nullptr;
    ResultExports* exports_ = nullptr;
    QPushButton* reload_btn_ = nullptr;
    QPushButton* export_btn_ = nullptr;
    QPushButton* export_errors_btn_ = nullptr;
    QPushButton* delete_btn_ = nullptr;
    QPushButton* report_btn_ = nullptr;
    QPushButton* logout_btn_ = nullptr;
};

} // namespace velora
