// The settings tab's side of the content update: a worker runs the core update, and this file
// turns what it reports into posted changes of the window.
#include "base/french_errors.h"
#include "base/ui/dialogs.h"
#include "base/ui/qt_text.h"
#include "base/ui/theme.h"
#include "base/ui/ui_poster.h"
#include "maintenance/ui/settings_tab.h"
#include "maintenance/update.h"

#include <QLabel>
#include <QPointer>

#include <future>

namespace velora {

namespace {

// On the UI thread: a box over the window of the tab, while it lives.
void show(Dialogs& dialogs, const QPointer<SettingsTab>& tab, BoxKind kind, const QString& title, const QString& text) {
    QWidget* parent = tab ? tab->window() : nullptr;
    switch (kind) {
    case BoxKind::error:
        dialogs.show_error(parent, title, text);
        break;
    case BoxKind::warning:
        dialogs.show_warning(parent, title, text);
        break;
    case BoxKind::info:
        dialogs.show_info(parent, title, text);
        break;
    }
}

// Runs on the worker thread. Every change goes through the window's poster, which drops it once
// the window is gone; the tab is only ever used inside those posts, on the UI thread.
class WindowUpdateObserver final : public UpdateObserver {
public:
    WindowUpdateObserver(SettingsTab* tab, std::shared_ptr<Dialogs> dialogs, std::shared_ptr<UiPoster> poster)
        : tab_(tab), dialogs_(std::move(dialogs)), poster_(std::move(poster)) {}

    void status(const std::string& text, StatusTone tone) override {
        poster_->post([tab = tab_, text = qs(text), tone] {
            if (tab) {
                tab->_show_update_status(text, tone);
            }
        });
    }

    void show_box(BoxKind kind, const std::string& title, const std::string& text) override {
        // The promise lives only in the posted call: if the window goes before showing the box, the
        // call is dropped, the promise with it, and the wait below ends instead of hanging.
        auto closed = std::make_shared<std::promise<void>>();
        std::future<void> done = closed->get_future();
        poster_->post([dialogs = dialogs_, tab = tab_, kind, title = qs(title), text = qs(text), closed]() mutable {
            show(*dialogs, tab, kind, title, text);
            closed->set_value();
        });
        closed.reset();
        done.wait();
    }

    void post_box(BoxKind kind, const std::string& title, const std::string& text) override {
        poster_->post([dialogs = dialogs_, tab = tab_, kind, title = qs(title), text = qs(text)] {
            show(*dialogs, tab, kind, title, text);
        });
    }

    void refresh() override {
        poster_->post([tab = tab_] {
            if (tab) {
                Q_EMIT tab->content_updated();
            }
        });
    }

private:
    QPointer<SettingsTab> tab_;
    std::shared_ptr<Dialogs> dialogs_;
    std::shared_ptr<UiPoster> poster_;
};

} // namespace

void SettingsTab::update_dictations() {
    if (update_worker_.alive()) {
        return; // one update at a time; a click meanwhile changes nothing
    }
    const InstallConfig& config = context().config;
    UpdateRequest request{config.manifest_url, context().paths.root, config.network};
    auto observer = std::make_shared<WindowUpdateObserver>(this, context().dialogs, context().poster);
    try {
        update_worker_ = WorkerHandle::start([request = std::move(request), observer](const std::atomic<bool>&) {
            run_content_update(request, *observer);
        });
    } catch (const std::system_error& e) {
        print_original_error("mise à jour", e.what());
        _show_update_status(QStringLiteral("Erreur critique de mise à jour : ") + qs(french_failure(e)),
                            StatusTone::error);
    }
}

void SettingsTab::_show_update_status(const QString& text, StatusTone tone) {
    pred_status_->setText(text);
    set_tone(pred_status_, tone);
}

} // namespace velora
