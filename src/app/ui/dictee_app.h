#pragma once

#include "app/single_instance_lock.h"
#include "app/ui/shared_context.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <stdexcept>

class QLabel;
class QProgressBar;
class QTabWidget;
class QVBoxLayout;

namespace velora {

class AboutTab;
class RevisionTab;
class SettingsTab;
class StudentTab;
class SupportTab;
class TeacherAccess;
class TeacherTab;

// The user chose not to start (a damaged database kept as it is): the process ends with code 1,
// with nothing more to show.
class StartupDeclined : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The main window: the header, the six tabs and the status line, and the context they share
// (settings, stores, speech, audio output, poster, dialogs). Each tab is a widget of its own in
// the ui/ folder of its subsystem.
class DicteeApp : public QWidget {
    Q_OBJECT

public:
    // Takes the lock (or ends the process with code 1), creates the tables, reads the settings,
    // builds the window and loads the class list.
    explicit DicteeApp(AppContext context);
    ~DicteeApp() override;

    const AppPaths& paths() const { return context_.paths; }
    const InstallConfig& config() const { return context_.config; }

    // Replaces the status line's text; error colour when is_error, else the normal colour.
    void set_status(const QString& message, bool is_error = false);

    // Runs calls on the UI thread after everything posted before them, from any thread; dropped
    // once the window is gone. Workers take it and post through it.
    std::shared_ptr<UiPoster> poster() const { return poster_; }

    void release_lock();
    void on_close();

    // The student tab's class list, loaded afresh (a first start makes the welcome class).
    void load_classes();
    // The revision tab's reload of its course menu.
    void load_pdf_list();
    // The support tab's refresh (the QR image read afresh); only a warning while that tab is missing.
    void update_coffee_tab();

    // The reading settings in use, shared with the readings and the pre-generation.
    LiveReadingSettings& live_settings() const;
    // Who may open the teacher area, shared by the teacher tab and the settings tab's password form.
    TeacherAccess& teacher_access() const;

    QTabWidget* tabs() const { return tabs_; }
    QLabel* status_bar() const { return status_bar_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void acquire_lock();
    void build_after_lock();
    void make_shared_context();
    std::shared_ptr<ResultsSender> make_results_sender(const DatabaseFile& database);
    void _build_ui();
    void _build_header(QVBoxLayout* layout);
    void _build_tabs();
    void connect_tabs();
    // The update brought new content: the class list, the course list and the support tab reload.
    void refresh_after_update();
    void show_pregen_progress_bar();

    AppContext context_;
    InstanceLock lock_file;
    std::shared_ptr<UiPoster> poster_;
    std::shared_ptr<SharedContext> shared_;
    QPointer<StudentTab> student_tab_;
    QPointer<TeacherTab> teacher_tab_;
    QPointer<SettingsTab> settings_tab_;
    QPointer<RevisionTab> revision_tab_;
    QPointer<SupportTab> support_tab_;
    QPointer<AboutTab> about_tab_;
    QVBoxLayout* window_layout_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QLabel* status_bar_ = nullptr;
    QProgressBar* preddownload_progress_ = nullptr; // only while a pre-generation runs
    bool closed_ = false;
};

} // namespace velora
