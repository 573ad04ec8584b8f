/*
 * Runs readings on worker threads and turns their reports into signals on the UI thread. A caller
 * takes a fresh token with new_token(), then calls start(), which hands that token to both the
 * worker's copy and its observer. Each report travels as a posted closure that compares its token
 * with the session's when it is applied, not when it is sent, so replacing or clearing the
 * session's token silences a reading whose worker is still running. stop() keeps the token in
 * place, which lets the closing reports through.
 */
#include "dictation/ui/reading_session.h"

#include "base/ui/ui_poster.h"
#include "dictation/audio_output.h"
#include "dictation/catalogue.h"
#include "dictation/dictation_files.h"

#include <QPointer>

namespace velora {

// Posts each report of one reading to the UI thread, in order, where the session applies it if
// the reading is still its latest.
class ReadingSession::PostingObserver final : public RunnerObserver {
public:
    PostingObserver(QPointer<ReadingSession> session, std::shared_ptr<UiPoster> poster,
                    std::shared_ptr<StopToken> token)
        : session_(std::move(session)), poster_(std::move(poster)), token_(std::move(token)) {}

    void status(const std::string& text, bool is_error) override {
        // Sampled on the calling thread, before posting. A status sent with the token unset and
        // applied after a Stop gives false || !true, so it is dropped; one sent after the Stop
        // gives true and shows.
        const bool posted_after_stop = token_->is_set();
        post([message = QString::fromStdString(text), is_error, posted_after_stop](ReadingSession& session,
                                                                                   const auto& token) {
            if (session.current(token) && (posted_after_stop || !token->is_set())) {
                Q_EMIT session.status_changed(message, is_error);
            }
        });
    }
    void position(const ReadingPosition& where) override {
        post([where](ReadingSession& session, const auto& token) {
            // Stricter than status(): once stopped, even a position posted after the Stop is
            // dropped, so the indicator stays where it was.
            if (session.current(token) && !token->is_set()) {
                Q_EMIT session.position_changed(where);
            }
        });
    }
    void audio_failed(const std::string&) override {
        post([](ReadingSession& session, const auto& token) {
            if (session.current(token)) {
                Q_EMIT session.audio_failed();
            }
        });
    }
    void dictation_completed() override {
        post([](ReadingSession& session, const auto& token) {
            if (session.current(token)) {
                Q_EMIT session.dictation_completed();
            }
        });
    }
    void group_heard(int sentence, int group) override {
        post([sentence, group](ReadingSession& session, const auto& token) {
            if (session.current(token)) {
                Q_EMIT session.group_heard(sentence, group);
            }
        });
    }
    void finished() override {
        post([](ReadingSession& session, const auto& token) {
            // No test of the stop state: a stopped reading still signals its end, but a replaced
            // or dropped one does not, so a start is not always matched by a finished signal.
            if (session.current(token)) {
                Q_EMIT session.finished();
            }
        });
    }

private:
    template <typename Apply> void post(Apply apply) {
        // The closure holds copies rather than the observer itself, which may be gone with its
        // worker by the time the post runs.
        poster_->post([session = session_, token = token_, apply = std::move(apply)] {
            if (session) {
                apply(*session, token);
            }
        });
    }

    QPointer<ReadingSession> session_; // used only inside posts, which run on the UI thread
    std::shared_ptr<UiPoster> poster_;
    std::shared_ptr<StopToken> token_;
};

ReadingSession::ReadingSession(std::shared_ptr<const SharedContext> context, QObject* parent)
    : QObject(parent), context_(std::move(context)) {}

void ReadingSession::new_token() {
    if (token_ && !token_->is_set()) {
        context_->audio_output->stop(token_, false);
    }
    // A new object, not the old one reset: current() compares pointers, and the older worker must
    // go on seeing its own token as set.
    token_ = std::make_shared<StopToken>();
}

void ReadingSession::stop() {
    context_->audio_output->stop(token_, false);
}

void ReadingSession::drop() {
    if (token_ && !token_->is_set()) {
        context_->audio_output->stop(token_, false);
    }
    // A null token matches no earlier reading's token, so reports already queued fail current().
    token_.reset();
}

void ReadingSession::start(ReadingKind kind, const std::string& class_name, const std::string& dictation_name,
                           const std::vector<std::string>& sentences, std::shared_ptr<ReadingCommands> commands,
                           int extra, std::optional<ReadingPosition> from, int group) {
    // Needs new_token() beforehand: after a drop the token is null, and the observer's status()
    // dereferences it.
    ReadingCopy copy{token_, class_name, dictation_name, sentences, std::move(commands)};
    copy.phrase_groups = phrase_groups_;
    if (from) {
        copy.first_sentence = from->sentence;
        copy.first_reading = from->reading;
    }
    // The teacher's recordings, when the class folder holds some for this dictation.
    if (!class_name.empty()) {
        copy.voice_dir = voice_folder(context_->paths.dictees_dir, class_name, dictation_shown_name(dictation_name));
    }
    RunnerEnv env{context_->audio_cache, context_->audio_output, context_->live_settings, context_->pause_unit_seconds};
    auto observer = std::make_shared<PostingObserver>(this, context_->poster, token_);
    // Nobody joins a reading: closing the window abandons it, and its posts are dropped. A Stop
    // sets the reading's own token, which the loops watch.
    worker_ = WorkerHandle::start(
        [copy = std::move(copy), env = std::move(env), observer, kind, extra, group](const std::atomic<bool>&) {
            // `extra` is the sentence for both the extra and group kinds; `group` counts only for
            // the latter. Elsewhere their -1 defaults go unread.
            switch (kind) {
            case ReadingKind::listen:
                run_listen_worker(copy, env, *observer);
                break;
            case ReadingKind::dictate:
                run_dictation_thread(copy, env, *observer);
                break;
            case ReadingKind::extra:
                run_extra_reading(copy, env, extra, *observer);
                break;
            case ReadingKind::group:
                run_group_reading(copy, env, extra, group, *observer);
                break;
            }
        });
}

} // namespace velora
