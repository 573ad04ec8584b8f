// Start, Listen and Stop: the reading loops run on a worker thread of their own and report back
// through posts to the UI thread.
#include "app/ui/dictee_app.h"

#include "text/utf8.h"

#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>

namespace velora {

namespace {

// Posts each report of one reading to the UI thread. A post whose reading is no longer the
// window's latest is dropped there. A status posted before a Stop but applied after it is stale,
// and dropped too, so it never hides "Dictée arrêtée par l'utilisateur."; what the reading posts
// once stopped still shows (a Stop during the end announcement is followed by "Dictée terminée.
// Relisez et corrigez.").
class PostingObserver final : public RunnerObserver {
public:
    PostingObserver(DicteeApp* app, std::shared_ptr<UiPoster> poster, std::shared_ptr<StopToken> token)
        : app_(app), poster_(std::move(poster)), token_(std::move(token)) {}

    void status(const std::string& text, bool is_error) override {
        const bool posted_after_stop = token_->is_set();
        poster_->post(
            [app = app_, token = token_, message = QString::fromStdString(text), is_error, posted_after_stop] {
                if (app->reading_token == token && (posted_after_stop || !token->is_set())) {
                    app->set_status(message, is_error);
                }
            });
    }

    void finished() override {
        poster_->post([app = app_, token = token_] {
            if (app->reading_token == token) {
                app->is_running = false;
                app->update_controls();
            }
        });
    }

private:
    DicteeApp* app_; // touched only inside posts, which run on the UI thread while it lives
    std::shared_ptr<UiPoster> poster_;
    std::shared_ptr<StopToken> token_;
};

} // namespace

void DicteeApp::start_reading_worker(bool listen) {
    ReadingCopy copy{reading_token, current_class.value_or(std::string()),
                     current_dictation_name.value_or(std::string()), sentences};
    RunnerEnv env{audio_cache, audio_output, live_settings, pause_unit_seconds};
    auto observer = std::make_shared<PostingObserver>(this, poster(), reading_token);
    // Nobody joins a reading: closing the window abandons it, and its posts are dropped. A Stop
    // sets the reading's own token, which the loops watch.
    reading_worker =
        WorkerHandle::start([copy = std::move(copy), env = std::move(env), observer, listen](const std::atomic<bool>&) {
            if (listen) {
                run_listen_worker(copy, env, *observer);
            } else {
                run_dictation_thread(copy, env, *observer);
            }
        });
}

void DicteeApp::start_dictation() {
    if (!current_dictation_name) {
        set_status(QStringLiteral("Veuillez sélectionner une dictée."), true);
        return;
    }
    if (trim_white_space(student_name_entry->text().toStdString()).empty()) {
        set_status(QStringLiteral("Veuillez saisir votre prénom."), true);
        return;
    }
    if (!_confirm_clear_typed_text()) {
        return;
    }
    dictation_text_entry->setReadOnly(false);
    dictation_text_entry->clear();
    result_label->clear();
    set_status(QStringLiteral("Démarrage : %1. Écoutez...").arg(QString::fromStdString(*current_dictation_name)));
    reading_token = std::make_shared<StopToken>();
    is_running = true;
    start_reading_worker(false);
    update_controls();
}

void DicteeApp::stop_dictation() {
    audio_output->stop(reading_token, false);
    is_running = false;
    update_controls();
    set_status(QStringLiteral("Dictée arrêtée par l'utilisateur."));
}

void DicteeApp::listen_full() {
    if (sentences.empty()) {
        set_status(QStringLiteral("Aucune dictée disponible."), true);
        return;
    }
    reading_token = std::make_shared<StopToken>();
    is_running = true;
    dictation_text_entry->setReadOnly(false);
    update_controls();
    start_reading_worker(true);
}

} // namespace velora
