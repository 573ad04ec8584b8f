#pragma once

#include "base/ui/shared_context.h"
#include "base/ui/tab_page.h"
#include "support/temp_dir.h"
#include "support/ui/fake_dialogs.h"
#include "support/ui/widget_lookup.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace velora::test {

// What a tab is built with, without the window: a fresh temporary root and configuration as
// AppFixture prepares them, the tables made, and the SharedContext that the window would make
// (through the same function, with fake dialogs and the fakes `adjust_context` puts in). The
// tab's parent is a window of its own, the size of the real one, which also receives what is
// posted to the UI thread; the status lines the tab shows are kept.
class TabContext {
public:
    explicit TabContext(const std::function<void(const AppPaths&)>& prepare_root = {},
                        const std::string& extra_config = "",
                        const std::function<void(AppContext&)>& adjust_context = {});
    ~TabContext();
    TabContext(const TabContext&) = delete;
    TabContext& operator=(const TabContext&) = delete;

    QWidget& window() { return *window_; }
    const std::shared_ptr<SharedContext>& shared() const { return shared_; }
    FakeDialogs& dialogs() { return *dialogs_; }
    const AppPaths& paths() const { return paths_; }
    const InstallConfig& config() const { return shared_->config; }
    const std::filesystem::path& root() const { return dir_.path(); }

    // The status lines shown so far (by the tab, or by the shared context), oldest first.
    struct Status {
        QString message;
        bool is_error = false;
    };
    const std::vector<Status>& statuses() const { return statuses_; }
    // The last one; an empty text when there was none.
    Status last_status() const { return statuses_.empty() ? Status{} : statuses_.back(); }

    // Runs posted calls until `done` holds or the time-out passes; false on time-out.
    static bool wait_until(const std::function<bool()>& done, int timeout_ms = 5000) {
        return test::wait_until(done, timeout_ms);
    }

protected:
    // Lays `page` out in the window and keeps the status lines it shows.
    void hold(TabPage* page);

private:
    TempDir dir_;
    AppPaths paths_;
    std::shared_ptr<FakeDialogs> dialogs_;
    std::unique_ptr<QWidget> window_;
    std::shared_ptr<UiPoster> poster_;
    std::shared_ptr<SharedContext> shared_;
    std::vector<Status> statuses_;
};

// One tab of type `Tab` (made as the window makes it: Tab(shared context, parent)) in a
// TabContext, for the tests that need that tab alone; AppFixture builds the whole window.
template <typename Tab> class TabFixture : public TabContext {
public:
    explicit TabFixture(const std::function<void(const AppPaths&)>& prepare_root = {},
                        const std::string& extra_config = "",
                        const std::function<void(AppContext&)>& adjust_context = {})
        : TabContext(prepare_root, extra_config, adjust_context), tab_(new Tab(shared(), &window())) {
        hold(tab_);
    }

    Tab& tab() { return *tab_; }

    // The tab's widget named `object_name`; one that is not there ends the test program at once.
    template <typename T> T* find(const char* object_name) { return test::find<T>(*tab_, object_name); }

    // The window on screen, as a pupil sees the tab.
    void show() { window().show(); }

private:
    Tab* tab_; // owned by the window
};

} // namespace velora::test
