// Start, Listen, Stop and the readings the pupil asks for after the end: the reading loops run on
// a worker thread of their own and report back through posts to the UI thread.
#include "base/ui/ui_poster.h"
#include "dictation/audio_output.h"
#include "dictation/runner.h"
#include "dictation/ui/reading_controls.h"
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
    static bool current(const StudentTab& tab, const std::shared_ptr<StopToken>& token) {
        return tab.reading_token_ == token;
    }

    static void status(StudentTab& tab, const std::shared_ptr<StopToken>& token, const QString& message, bool is_error,
                       bool posted_after_stop) {
        if (current(tab, token) && (posted_after_stop || !token->is_set())) {
            tab.set_status(message, is_error);
        }
    }

    static void position(StudentTab& tab, const std::shared_ptr<StopToken>& token, const ReadingPosition& where) {
        if (current(tab, token) && !token->is_set()) {
            tab.reading_controls_->show_position(where);
        }
    }

    static void audio_failed(StudentTab& tab, const std::shared_ptr<StopToken>& token) {
        if (current(tab, token)) {
            tab.reading_controls_->show_audio_failure();
        }
    }

    static void completed(StudentTab& tab, const std::shared_ptr<StopToken>& token) {
        if (current(tab, token)) {
            tab.reading_controls_->run_completed();
        }
    }

    static void finished(StudentTab& tab, const std::shared_ptr<StopToken>& token) {
        if (current(tab, token)) {
            tab.is_running_ = false;
            tab.reading_controls_->reading_finished();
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
        post([message = QString::fromStdString(text), is_error, posted_after_stop](StudentTab& tab, const auto& token) {
            ReadingReports::status(tab, token, message, is_error, posted_after_stop);
        });
    }
    void position(const ReadingPosition& where) override {
        post([where](StudentTab& tab, const auto& token) { ReadingReports::position(tab, token, where); });
    }
    void audio_failed(const std::string&) override {
        post([](StudentTab& tab, const auto& token) { ReadingReports::audio_failed(tab, token); });
    }
    void dictation_completed() override {
        post([](StudentTab& tab, const auto& token) { ReadingReports::completed(tab, token); });
    }
    void finished() override {
        post([](StudentTab& tab, const auto& token) { ReadingReports::finished(tab, token); });
    }

private:
    template <typename Apply> void post(Apply apply) {
        poster_->post([tab = tab_, token = token_, apply = std::move(apply)] {
            if (tab) {
                apply(*tab, token);
            }
        });
    }

    QPointer<StudentTab> tab_; // used only inside posts, which run on the UI thread
    std::shared_ptr<UiPoster> poster_;
    std::shared_ptr<StopToken> token_;
};

} // namespace

void StudentTab::new_reading_token() {
    // The reading before, a sentence heard again after the end included, never sounds again.
    if (reading_token_ && !reading_token_->is_set()) {
        context().audio_output->stop(reading_token_, false);
    }
    reading_token_ = std::make_shared<StopToken>();
}

void StudentTab::stop_reading_for_new_text() {
    if (reading_token_ && !reading_token_->is_set()) {
        context().audio_output->stop(reading_token_, false);
    }
    // What the old reading still posts is about the old text: dropped.
    reading_token_.reset();
    is_running_ = false;
    reading_controls_->clear();
}

void StudentTab::start_reading_worker(WorkerKind kind, std::shared_ptr<ReadingCommands> commands, int extra) {
    ReadingCopy copy{reading_token_, current_class_.value_or(std::string()),
                     current_dictation_name_.value_or(std::string()), sentences_, std::move(commands)};
    RunnerEnv env{context().audio_cache, context().audio_output, context().live_settings, context().pause_unit_seconds};
    auto observer = std::make_shared<PostingObserver>(this, context().poster, reading_token_);
    // Nobody joins a reading: closing the window abandons it, and its posts are dropped. A Stop
    // sets the reading's own token, which the loops watch.
    reading_worker_ = WorkerHandle::start(
        [copy = std::move(copy), env = std::move(env), observer, kind, extra](const std::atomic<bool>&) {
            switch (kind) {
            case WorkerKind::listen:
                run_listen_worker(copy, env, *observer);
                break;
            case WorkerKind::dictate:
                run_dictation_thread(copy, env, *observer);
                break;
            case WorkerKind::extra:
                run_extra_reading(copy, env, extra, *observer);
                break;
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
    new_reading_token();
    is_running_ = true;
    auto commands = ReadingCommands::create(reading_token_);
    reading_controls_->run_started(commands, static_cast<int>(sentences_.size()));
    start_reading_worker(WorkerKind::dictate, std::move(commands));
    update_controls();
    focus_for_typing(); // not on a reading control, where a typed space would pause the run
}

void StudentTab::stop_dictation() {
    context().audio_output->stop(reading_token_, false);
    is_running_ = false;
    reading_controls_->reading_stopped();
    update_controls();
    set_status(QStringLiteral("Dictée arrêtée par l'utilisateur."));
}

void StudentTab::listen_full() {
    if (sentences_.empty()) {
        set_status(QStringLiteral("Aucune dictée disponible."), true);
        return;
    }
    new_reading_token();
    is_running_ = true;
    reading_controls_->listening_started(static_cast<int>(sentences_.size()));
    update_controls();
    start_reading_worker(WorkerKind::listen);
}

void StudentTab::start_extra_reading(int sentence) {
    if (is_running_ || sentence < 0 || sentence >= static_cast<int>(sentences_.size())) {
        return;
    }
    new_reading_token();
    start_reading_worker(WorkerKind::extra, nullptr, sentence);
}

} // namespace velora
