#include "maintenance/ui/update_runner.h"

#include "base/french_errors.h"
#include "base/ui/dialogs.h"
#include "base/ui/qt_text.h"
#include "base/ui/shared_context.h"
#include "base/ui/ui_poster.h"
#include "maintenance/update.h"

#include <QPointer>
#include <QWidget>

#include <future>

namespace velora {

namespace {

// On the UI thread: a box over the owner's window, while it lives.
void show(Dialogs& dialogs, const QPointer<QWidget>& owner, BoxKind kind, const QString& title, const QString& text) {
    QWidget* parent = owner ? owner->window() : nullptr;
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
// the window is gone; the runner and its owner are only ever used inside those posts, on the UI
// thread.
class PostingUpdateObserver final : public UpdateObserver {
public:
    PostingUpdateObserver(UpdateRunner* runner, QWidget* owner, std::shared_ptr<Dialogs> dialogs,
                          std::shared_ptr<UiPoster> poster)
        : runner_(runner), owner_(owner), dialogs_(std::move(dialogs)), poster_(std::move(poster)) {}

    void status(const std::string& text, StatusTone tone) override {
        poster_->post([runner = runner_, text = qs(text), tone] {
            if (runner) {
                Q_EMIT runner->status(text, tone);
            }
        });
    }

    void show_box(BoxKind kind, const std::string& title, const std::string& text) override {
        // The promise lives only in the posted call: if the window goes before showing the box, the
        // call is dropped, the promise with it, and the wait below ends instead of hanging.
        auto closed = std::make_shared<std::promise<void>>();
        std::future<void> done = closed->get_future();
        poster_->post([dialogs = dialogs_, owner = owner_, kind, title = qs(title), text = qs(text), closed]() mutable {
            show(*dialogs, owner, kind, title, text);
            closed->set_value();
        });
        closed.reset();
        done.wait();
    }

    void post_box(BoxKind kind, const std::string& title, const std::string& text) override {
        poster_->post([dialogs = dialogs_, owner = owner_, kind, title = qs(title), text = qs(text)] {
            show(*dialogs, owner, kind, title, text);
        });
    }

    void refresh() override {
        poster_->post([runner = runner_] {
            if (runner) {
                Q_EMIT runner->content_updated();
            }
        });
    }

private:
    QPointer<UpdateRunner> runner_;
    QPointer<QWidget> owner_;
    std::shared_ptr<Dialogs> dialogs_;
    std::shared_ptr<UiPoster> poster_;
};

} // namespace

UpdateRunner::UpdateRunner(std::shared_ptr<const SharedContext> context, QWidget* owner)
    : QObject(owner), context_(std::move(context)), owner_(owner) {}

bool UpdateRunner::start() {
    if (worker_.alive()) {
        return false;
    }
    const InstallConfig& config = context_->config;
    UpdateRequest request{config.manifest_url, context_->paths.root, config.network};
    auto observer = std::make_shared<PostingUpdateObserver>(this, owner_, context_->dialogs, context_->poster);
    try {
        worker_ = WorkerHandle::start([request = std::move(request), observer](const std::atomic<bool>&) {
            run_content_update(request, *observer);
        });
    } catch (const std::system_error& e) {
        print_original_error("mise à jour", e.what());
        Q_EMIT status(QStringLiteral("Erreur critique de mise à jour : ") + qs(french_failure(e)), StatusTone::error);
    }
    return true;
}

} // namespace velora
