#pragma once

#include "base/single_instance_lock.h"
#include "base/ui/shared_context.h"

#include <QPointer>
#include <QWidget>

#include <array>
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
class StartSequence;
class StudentTab;
class SupportTab;
class TabPage;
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
// the ui/ folder of its subsystem. Only the student tab, the one shown at start, is built with the
// window: each other tab holds a blank placeholder until it is first shown or first needed, so
// start-up builds nothing that is not on screen.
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
    // The revision tab's reload of its course menu (the tab built first if it is not yet).
    void load_pdf_list();
    // The support tab's refresh (the QR image read afresh; the tab built first if it is not yet);
    // only a warning once that tab is gone.
    void update_coffee_tab();

    // Builds the page of every tab still holding its placeholder, in the order of the tab bar.
    void build_every_tab();
    // Whether the tab at `index` of the tab bar has its page (built, even if gone since).
    bool tab_built(int index) const;

    // The reading settings in use, shared with the readings and the pre-generation.
    LiveReadingSettings& live_settings() const;
    // Who may open the teacher area, shared by the teacher tab and the settings tab's password form.
    TeacherAccess& teacher_access() const;

    QTabWidget* tabs() const { return tabs_; }
    QLabel* status_bar() const { return status_bar_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void acquire_lock(StartSequence& steps);
    void build_after_lock(StartSequence& steps);
    void _build_ui();
    void _build_header(QVBoxLayout* layout);
    void _build_tabs();
    // The page of the tab at `index`, built in place of its placeholder if it is not yet, then
    // connected to the window and to the tabs already built; nullptr once that page is gone.
    TabPage* ensure_tab(int index);
    TabPage* make_tab_page(int index);
    QWidget* page_parent() const;
    void connect_tab(int index, TabPage* page);
    TeacherTab* teacher_tab();
    void watch_teacher_input();
    // The update brought new content: the class list, the course list and the support tab reload.
    void refresh_after_update();
    void show_predownload_progress_bar();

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
    // A tab's blank placeholder while its page is not built; nullptr once it is.
    std::array<QWidget*, 6> placeholders_{};
    QVBoxLayout* window_layout_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QLabel* status_bar_ = nullptr;
    QProgressBar* preddownload_progress_ = nullptr; // only while a pre-generation runs
    bool closed_ = false;
};

} // namespace velora
