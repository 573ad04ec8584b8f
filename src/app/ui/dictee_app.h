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
class SettingsTab;
class TeacherAccess;
class TeacherTab;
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

    // The teacher access shared by the teacher tab and the settings tab's password form.
    TeacherAccess& teacher_access() const { return *shared_->teacher_access; }

    InstanceLock lock_file;
    std::shared_ptr<LiveReadingSettings> live_settings = std::make_shared<LiveReadingSettings>();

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
    void connect_tabs();
    // The update brought new content: the class list, the course list and the support tab reload.
    void refresh_after_update();
    void show_pregen_progress_bar();

    AppContext context_;
    std::shared_ptr<SharedContext> shared_;
    QPointer<TeacherTab> teacher_tab_;
    QPointer<SettingsTab> settings_tab_;
    QPointer<RevisionTab> revision_tab_;
    QPointer<SupportTab> support_tab_;
    QPointer<AboutTab> about_tab_;
    std::shared_ptr<UiPoster> poster_;
    QVBoxLayout* window_layout_ = nullptr;
    QProgressBar* preddownload_progress_ = nullptr; // only while a pre-generation runs
    bool closed_ = false;
};

} // namespace velora
