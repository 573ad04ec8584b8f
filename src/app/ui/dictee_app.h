#pragma once

#include "app/install_config.h"
#include "app/paths.h"
#include "app/single_instance_lock.h"
#include "app/status_tone.h"
#include "app/ui/dialogs.h"
#include "app/ui/shared_context.h"
#include "app/ui/ui_poster.h"
#include "app/worker.h"
#include "dictation/audio_cache.h"
#include "dictation/catalogue.h"
#include "dictation/live_settings.h"
#include "dictation/playback.h"
#include "dictation/runner.h"
#include "dictation/speech_service.h"
#include "store/results_store.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QTableView;
class QTextEdit;
class QVBoxLayout;

namespace velora {

class AboutTab;
class ResultsTableModel;
class RevisionTab;
class SupportTab;
struct ComparisonResult;

// The main window. It owns every widget and all program state; its methods are defined in the
// ui/ folder of the subsystem they belong to.
class DicteeApp : public QWidget {
    Q_OBJECT

public:
    // Takes the lock (or ends the process with code 1), creates the tables, reads the settings,
    // builds the window and loads the class list.
    explicit DicteeApp(AppContext context);
    ~DicteeApp() override;

    // ---------------------------------------------------------------- application shell
    const AppContext& context() const { return context_; }
    const AppPaths& paths() const { return context_.paths; }
    const InstallConfig& config() const { return context_.config; }
    Dialogs& dialogs() const { return *context_.dialogs; }

    // Replaces the status line's text; error colour when is_error, else the normal colour.
    void set_status(const QString& message, bool is_error = false);

    // Runs fn on the UI thread after everything posted before it. Safe from any thread; dropped
    // once the window is gone. Workers take poster() and post through it.
    void post(std::function<void()> fn) { poster_->post(std::move(fn)); }
    std::shared_ptr<UiPoster> poster() const { return poster_; }

    void release_lock();
    void on_close();

    // The page widget of the tab with that title, or nullptr.
    QWidget* tab_by_title(const QString& title) const;
    void show_tab(const QString& title);

    // Puts a widget just above the status line, at the window's right edge (the pre-generation bar).
    void add_above_status_line(QWidget* widget);

    InstanceLock lock_file;
    std::shared_ptr<LiveReadingSettings> live_settings = std::make_shared<LiveReadingSettings>();
    std::string teacher_password_hash;

    QTabWidget* tabs = nullptr;
    QLabel* status_bar = nullptr;

    // ---------------------------------------------------------------- student tab and runner
    void load_classes();
    void update_controls();
    void start_dictation();
    void stop_dictation();
    void listen_full();

    std::vector<std::string> classes;
    std::optional<std::string> current_class;
    std::optional<std::string> current_dictation_name; // file name, with its ".txt"
    std::string current_text;
    std::vector<std::string> sentences;
    bool is_running = false;
    std::shared_ptr<AudioCache> audio_cache;

    QComboBox* class_combo = nullptr;
    QComboBox* dict_combo = nullptr;
    QLineEdit* student_name_entry = nullptr;
    QPushButton* listen_full_btn = nullptr;
    QPushButton* start_btn = nullptr;
    QPushButton* stop_btn = nullptr;
    QPushButton* correct_button = nullptr;
    QTextEdit* dictation_text_entry = nullptr;
    QLabel* result_label = nullptr;

    void _on_class_selected(const QString& val);
    void _on_dictation_selected(const QString& val);
    void _apply_dictation(const QString& shown_name, const std::string& file_name, const LoadedDictation& loaded);
    // True when the text area may be emptied: it holds no typing of the pupil, or the pupil
    // agreed to lose it.
    bool _confirm_clear_typed_text();
    // Hands the selection's copy and reading_token to a new worker (listening or dictation).
    void start_reading_worker(bool listen);

    std::shared_ptr<StopToken> reading_token; // the latest reading's
    WorkerHandle reading_worker;              // the latest reading; closing the window abandons it
    std::shared_ptr<AudioOutput> audio_output = sdl_audio_output(); // tests put a fake one
    double pause_unit_seconds = 1.0;                                // tests shorten the pauses

    // ---------------------------------------------------------------- correction
    void correct_student_dictation();
    void _display_detailed_correction_in_text_area(const ComparisonResult& results);

    ResultClock result_clock; // the moment a result is dated; empty: the system clock

    // ---------------------------------------------------------------- teacher area
    void save_teacher_password();
    void teacher_login();
    void teacher_logout();
    void load_results();
    void display_detailed_result();
    void export_csv();

    bool teacher_area_open = false;                  // locked at start; in memory only
    std::map<long long, ResultRow> all_results_data; // as of the last load, by result id

    // The settings tab lays these two out; the teacher area reads them.
    QLineEdit* new_pass_entry = nullptr;
    QLineEdit* confirm_pass_entry = nullptr;

    QFrame* login_panel = nullptr;
    QLineEdit* teacher_password_entry = nullptr;
    QPushButton* teacher_login_btn = nullptr;
    QLabel* teacher_error_label = nullptr;
    QFrame* results_panel = nullptr;
    QTableView* results_tree = nullptr;
    ResultsTableModel* results_model = nullptr;
    QTextEdit* detail_text = nullptr;
    QPushButton* reload_btn = nullptr;
    QPushButton* export_btn = nullptr;
    QPushButton* logout_btn = nullptr;

    // ---------------------------------------------------------------- settings and pre-generation
    QLabel* pred_status = nullptr; // shared with the content update: the last text wins
    QPushButton* pred_btn = nullptr;
    QPushButton* update_button = nullptr;

    void _save_pause(const QString& val);
    void _save_reps(const QString& val);
    void _save_lang(const QString& selected_name);
    void _save_slow();
    // The speech engine's short name, as "Accent/Langue {name}:" shows it.
    QString speech_short_name() const;

    void confirm_predownload();
    void start_predownload_thread();
    void _predownload_finished(int done, int total);
    // The bar lives from the start of a run until its end is applied.
    bool predownload_under_way() const { return preddownload_progress != nullptr; }

    QComboBox* pause_menu = nullptr;
    QComboBox* reps_menu = nullptr;
    QComboBox* lang_menu = nullptr;
    QCheckBox* slow_check = nullptr;
    QLabel* lang_label = nullptr;
    QPushButton* change_password_btn = nullptr;
    QProgressBar* preddownload_progress = nullptr; // only while a run is under way
    WorkerHandle predownload_thread;               // the current or last run; asked to stop with the window

    // ---------------------------------------------------------------- content update
    void update_dictations();

    WorkerHandle update_worker; // the current or last run; alive until it ends, even once the window is gone
    // One status of the update on pred_status (UI thread).
    void _show_update_status(const QString& text, StatusTone tone);

    // ---------------------------------------------------------------- revision, support and about
    // The revision tab's reload of its course menu.
    void load_pdf_list();
    // The support tab's refresh (the QR image read afresh); only a warning while that tab is missing.
    void update_coffee_tab();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void acquire_lock();
    void build_after_lock();
    void _build_ui();
    void _build_header(QVBoxLayout* layout);

    // Tab builders, each given its tab's page; defined in the subsystems' ui/ folders.
    void _build_student_tab(QWidget* tab_frame);
    void _build_teacher_tab(QWidget* tab_frame);
    void _build_settings_tab(QWidget* tab_frame);

    AppContext context_;
    std::shared_ptr<SharedContext> shared_;
    QPointer<RevisionTab> revision_tab_;
    QPointer<SupportTab> support_tab_;
    QPointer<AboutTab> about_tab_;
    std::shared_ptr<UiPoster> poster_;
    QVBoxLayout* window_layout_ = nullptr;
    bool closed_ = false;
};

} // namespace velora
