#pragma once

#include "app/ui/rounded_frame.h"
#include "app/ui/shared_context.h"
#include "store/results_store.h"

#include <map>
#include <memory>

class QPushButton;
class QTextEdit;

namespace velora {

class ResultsTableModel;
class ResultsTableView;

// The teacher's results: the table, newest first, the detail of the selected row, and the
// reload, CSV export, error detail export and logout buttons. Hidden until a login.
class ResultsPanel final : public RoundedFrame {
    Q_OBJECT

public:
    ResultsPanel(std::shared_ptr<const SharedContext> context, QWidget* parent);

    // Reads every result afresh; on failure the table and the map keep what the last load gave.
    void load_results();
    // The first selected row's detail in the detail box.
    void display_detailed_result();
    // Asks for a file and writes every result to it as CSV.
    void export_csv();
    // Asks for a file and writes every stored error to it as CSV, one record per error.
    void export_error_details();

    // Empties the table and the results it shows.
    void clear();

    // The buttons work only while the area is open.
    void set_buttons_enabled(bool enabled);

    // The results as of the last load, by result id.
    const std::map<long long, ResultRow>& all_results_data() const { return all_results_data_; }

Q_SIGNALS:
    void logout_requested();
    void status_changed(const QString& message, bool is_error);

private:
    void build_table();
    void build_buttons();

    std::shared_ptr<const SharedContext> context_;
    ResultsTableView* results_tree_ = nullptr;
    ResultsTableModel* results_model_ = nullptr;
    QTextEdit* detail_text_ = nullptr;
    QPushButton* reload_btn_ = nullptr;
    QPushButton* export_btn_ = nullptr;
    QPushButton* export_errors_btn_ = nullptr;
    QPushButton* logout_btn_ = nullptr;
    std::map<long long, ResultRow> all_results_data_;
};

} // namespace velora
