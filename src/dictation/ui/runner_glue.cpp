// Start, Listen and Stop: the reading loops run on a worker thread of their own and report back
// through posts to the UI thread.
#include "app/ui/ui_poster.h"
#include "dictation/audio_output.h"
#include "dictation/runner.h"
#include "dictation/ui/student_tab.h"
#include "text/utf8.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace velora {

// Applies one reading's reports to the tab, on the UI thread. A report whose reading is no
// longer the tab's latest is dropped. A status posted before a Stop but applied after it is
// stale, and dropped too, so it never hides "Dictée arrêtée par l'utilisateur."; what the reading
// posts once stopped still shows (a Stop during the end announcement is followed by "Dictée
// terminée. Relisez et corrigez.").
class ReadingReports {
public:
    static void status(StudentTab& tab, const std::shared_ptr<StopToken>& token, const QString& message, bool is_error,
                       bool posted_after_stop) {
        if (tab.reading_token_ == token && (posted_after_stop || !token->is_set())) {
            tab.set_status(message, is_error);
        }
    }

    static void finished(StudentTab& tab, const std::shared_ptr<StopToken>& token) {
        if (tab.reading_token_ == token) {
            tab.is_running_ = false;
            tab.update_controls();
        }
    }
};

namespace {

// Posts each report of one reading to the UI thread, in order.
class PostingObserver final : public RunnerObserver {
public:
    PostingObserver(QPointer<StudentTab> tab, std::shared_ptr<UiPoster> poster, std::shared_ptr<StopToken> token)
        : tab_(std::move(tab)), poster_(std::move(poster)), token_(std::move(token)) {}

    void status(const std::string& text, bool is_error) override {
        const bool posted_after_stop = token_->is_set();
        poster_->post(
            [tab = tab_, token = token_, message = QString::fromStdString(text), is_error, posted_after_stop] {
                if (tab) {
                    ReadingReports::status(*tab, token, message, is_error, posted_after_stop);
                }
            });
    }

    void finished() override {
        poster_->post([tab = tab_, token = token_] {
            if (tab) {
                ReadingReports::finished(*tab, token);
            }
        });
    }

private:
    QPointer<StudentTab> tab_; // used only inside posts, which run on the UI thread
    std::shared_ptr<UiPoster> poster_;
    std::shared_ptr<StopToken> token_;
};

} // namespace

void StudentTab::start_reading_worker(bool listen) {
    ReadingCopy copy{reading_token_, current_class_.value_or(std::string()),
                     current_dictation_name_.value_or(std::string()), sentences_};
    RunnerEnv env{context().audio_cache, context().audio_output, context().live_settings, context().pause_unit_seconds};
    auto observer = std::make_shared<PostingObserver>(this, context().poster, reading_token_);
    // Nobody joins a reading: closing the window abandons it, and its posts are dropped. A Stop
    // sets the reading's own token, which the loops watch.
    reading_worker_ =
        WorkerHandle::start([copy = std::move(copy), env = std::move(env), observer, listen](const std::atomic<bool>&) {
            if (listen) {
                run_listen_worker(copy, env, *observer);
            } else {
                run_dictation_thread(copy, env, *observer);
            }
        });
}

void StudentTab::start_dictation() {
    if (!current_dictation_name_) {
        set_status(QStringLiteral("Veuillez sélectionner une dictée."), true);
        return;
    }
    if (trim_white_space(student_name_entry_->text().toStdString()).empty()) {
        set_status(QStringLiteral("Veuillez saisir votre prénom."), true);
        return;
    }
    if (!_confirm_clear_typed_text()) {
        return;
    }
    clear_for_typing();
    result_label_->clear();
    set_status(QStringLiteral("Démarrage : %1. Écoutez...").arg(QString::fromStdString(*current_dictation_name_)));
    reading_token_ = std::make_shared<StopToken>();
    is_running_ = true;
    start_reading_worker(false);
    update_controls();
}

void StudentTab::stop_dictation() {
    context().audio_output->stop(reading_token_, false);
    is_running_ = false;
    update_controls();
    set_status(QStringLiteral("Dictée arrêtée par l'utilisateur."));
}

void StudentTab::listen_full() {
    if (sentences_.empty()) {
        set_status(QStringLiteral("Aucune dictée disponible."), true);
        return;
    }
    reading_token_ = std::make_shared<StopToken>();
    is_running_ = true;
    update_controls();
    start_reading_worker(true);
}

} // namespace velora
