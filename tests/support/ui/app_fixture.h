#pragma once

#include "app/ui/dictee_app.h"
#include "support/temp_dir.h"
#include "support/ui/fake_dialogs.h"
#include "support/ui/widget_lookup.h"

#include <QTabWidget>

#include <functional>
#include <memory>

namespace velora::test {

// Brings the tab whose page is named `page_name` to the front.
void show_tab(DicteeApp& app, const char* page_name);

// Opens the teacher area through the teacher tab's login with the configuration's initial password, as a
// teacher would; false when it stayed locked.
bool log_in_teacher(DicteeApp& app);
// Locks it again through the results panel's logout.
void log_out_teacher(DicteeApp& app);

// A DicteeApp on a fresh temporary root with fake dialogs, for Qt Test cases.
// `prepare_root` runs before the window is built (to lay out classes, courses, settings...).
class AppFixture {
public:
    explicit AppFixture(const std::function<void(const AppPaths&)>& prepare_root = {},
                        const std::string& extra_config = "",
                        const std::function<void(AppContext&)>& adjust_context = {});
    ~AppFixture();

    DicteeApp& app() { return *app_; }
    FakeDialogs& dialogs() { return *dialogs_; }
    const AppPaths& paths() const { return paths_; }
    const std::filesystem::path& root() const { return dir_.path(); }

    // Runs posted calls until `done` holds or the time-out passes; false on time-out.
    static bool wait_until(const std::function<bool()>& done, int timeout_ms = 5000) {
        return test::wait_until(done, timeout_ms);
    }

private:
    TempDir dir_;
    AppPaths paths_;
    std::shared_ptr<FakeDialogs> dialogs_;
    std::unique_ptr<DicteeApp> app_;
};

} // namespace velora::test
