// The window's side of the content update: a worker thread runs the core update, and this file
// turns what it reports into posted changes of the window.
#include "app/ui/dictee_app.h"

#include "app/ui/qt_text.h"
#include "app/ui/theme.h"
#include "maintenance/update.h"

#include <QLabel>

#include <future>
#include <iostream>

namespace velora {

namespace {

void show(DicteeApp* app, BoxKind kind, const QString& title, const QString& text) {
    switch (kind) {
    case BoxKind::error:
        app->dialogs().show_error(app, title, text);
        break;
    case BoxKind::warning:
        app->dialogs().show_warning(app, title, text);
        break;
    case BoxKind::info:
        app->dialogs().show_info(app, title, text);
        break;
    }
}

// Runs on the worker thread. Every change goes through the window's poster, which drops it once
// the window is gone, so the raw pointer is only ever used on the UI thread while the window lives.
class WindowUpdateObserver final : public UpdateObserver {
public:
    WindowUpdateObserver(DicteeApp* app, std::shared_ptr<UiPoster> poster) : app_(app), poster_(std::move(poster)) {}

    void status(const std::string& text, StatusTone tone) override {
        poster_->post([app = app_, text = qs(text), tone] { app->_show_update_status(text, tone); });
    }

    void show_box(BoxKind kind, const std::string& title, const std::string& text) override {
        // The promise lives only in the posted call: if the window goes before showing the box, the
        // call is dropped, the promise with it, and the wait below ends instead of hanging.
        auto closed = std::make_shared<std::promise<void>>();
        std::future<void> done = closed->get_future();
        poster_->post([app = app_, kind, title = qs(title), text = qs(text), closed]() mutable {
            show(app, kind, title, text);
            closed->set_value();
        });
        closed.reset();
        done.wait();
    }

    void post_box(BoxKind kind, const std::string& title, const std::string& text) override {
        poster_->post([app = app_, kind, title = qs(title), text = qs(text)] { show(app, kind, title, text); });
    }

    void refresh() override {
        poster_->post([app = app_] {
            // A catalogue that cannot be listed leaves the class menu as it was; the other two
            // refreshes still follow.
            try {
                app->load_classes();
            } catch (const std::exception& e) {
                std::cout << "[ERREUR RAFRAÎCHISSEMENT CLASSES] " << e.what() << std::endl;
                app->set_status(QStringLiteral("Erreur lecture des classes : ") + QString::fromUtf8(e.what()), true);
            }
        });
        poster_->post([app = app_] { app->load_pdf_list(); });
        poster_->post([app = app_] { app->update_coffee_tab(); });
    }

private:
    DicteeApp* app_;
    std::shared_ptr<UiPoster> poster_;
};

} // namespace

void DicteeApp::update_dictations() {
    if (update_worker.alive()) {
        return; // one update at a time; a click meanwhile changes nothing
    }
    UpdateRequest request{config().manifest_url, paths().root, config().network};
    auto observer = std::make_shared<WindowUpdateObserver>(this, poster());
    try {
        update_worker = WorkerHandle::start([request = std::move(request), observer](const std::atomic<bool>&) {
            run_content_update(request, *observer);
        });
    } catch (const std::system_error& e) {
        _show_update_status(QStringLiteral("Erreur critique de mise à jour : ") + QString::fromLocal8Bit(e.what()),
                            StatusTone::error);
    }
}

void DicteeApp::_show_update_status(const QString& text, StatusTone tone) {
    if (pred_status != nullptr) {
        pred_status->setText(text);
        set_tone(pred_status, tone);
    }
}

} // namespace velora
