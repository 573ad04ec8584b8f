/*
 * Sets up what a single tab needs around it. The constructor prepares folders and configuration
 * first, creates the tables next, and only then reads the stored settings into the shared context.
 * Status lines reach statuses_ by two ways: the shared context's callback and the signal that
 * hold() connects.
 */
#include "support/ui/tab_fixture.h"

#include "app/ui/shared_context_factory.h"
#include "base/ui/ui_poster.h"
#include "store/database.h"
#include "store/settings_store.h"
#include "support/ui/test_context.h"

#include <QVBoxLayout>

namespace velora::test {

TabContext::TabContext(const std::function<void(const AppPaths&)>& prepare_root, const std::string& extra_config,
                       const std::function<void(AppContext&)>& adjust_context)
    : paths_(AppPaths::from_root(dir_.path())), dialogs_(std::make_shared<FakeDialogs>()),
      window_(std::make_unique<QWidget>()), poster_(std::make_shared<UiPoster>(window_.get())) {
    AppContext context = prepare_test_context(paths_, dialogs_, prepare_root, extra_config, adjust_context);
    const DatabaseFile database(paths_.db_path, context.db_busy_timeout);
    init_db(database);
    shared_ = make_shared_context(context, StoredSettings::read(database), poster_,
                                  [this](const QString& message, bool is_error) {
                                      statuses_.push_back({message, is_error});
                                  });
    // The window's size, so that the tab is laid out as it is there.
    window_->resize(1150, 760);
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
}

TabContext::~TabContext() {
    // Detached while the window it was built on still exists. Resetting the window here deletes
    // the page inside it while shared_ and statuses_ are still alive.
    poster_->detach();
    window_.reset();
}

void TabContext::hold(TabPage* page) {
    window_->layout()->addWidget(page);
    QObject::connect(page, &TabPage::status_changed, window_.get(), [this](const QString& message, bool is_error) {
        statuses_.push_back({message, is_error});
    });
}

} // namespace velora::test
