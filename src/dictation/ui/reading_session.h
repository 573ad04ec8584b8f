#pragma once

#include "base/ui/shared_context.h"
#include "base/worker.h"
#include "dictation/reading_commands.h"
#include "dictation/runner.h"
#include "dictation/stop_token.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velora {

// What a reading reads: every sentence once (a listening), the dictation with its pauses and
// repetitions, or one more reading of one sentence after the dictation's end.
// A phrase group at the pupil's own pace is one more kind.
enum class ReadingKind { listen, dictate, extra, group };

// The student tab's readings: each runs on a worker of its own, with a token of its own, and
// reports back as signals on the UI thread. Only the latest reading reports: what an older one
// still posts is dropped. A status posted before a Stop but applied after it is stale, and
// dropped too, so it never hides "Dictée arrêtée par l'utilisateur."; what the reading posts once
// stopped still shows (a Stop during the end announcement is followed by "Dictée terminée.
// Relisez et corrigez.").
class ReadingSession final : public QObject {
    Q_OBJECT

public:
    ReadingSession(std::shared_ptr<const SharedContext> context, QObject* parent);

    // A new reading is coming: a new latest token, and the reading before, a sentence heard again
    // after the end included, never sounds again.
    void new_token();
    // Starts the latest token's reading on a worker: a listening, a dictation (with `commands`),
    // or one more reading of sentence `extra`, of a copy of the sentences of `dictation_name` (the
    // file name, with its ".txt") in `class_name`. A dictation begins at `from` (a stopped one
    // going on), else at its first reading.
    void start(ReadingKind kind, const std::string& class_name, const std::string& dictation_name,
               const std::vector<std::string>& sentences, std::shared_ptr<ReadingCommands> commands = nullptr,
               int extra = -1, std::optional<ReadingPosition> from = std::nullopt, int group = -1);
    // The pupil's « Lecture par petits morceaux », for the readings started from now on.
    void set_phrase_groups(bool on) { phrase_groups_ = on; }
    // The Stop: the latest reading stops; what it posts from then on still shows.
    void stop();
    // Another text is shown: the reading under way stops, and all it still posts is dropped.
    void drop();

    // The latest reading's token (nullptr before the first reading and after a drop) and worker.
    const std::shared_ptr<StopToken>& token() const { return token_; }
    const WorkerHandle& worker() const { return worker_; }

Q_SIGNALS:
    void status_changed(const QString& message, bool is_error);
    void position_changed(const ReadingPosition& where);
    void audio_failed();
    // The dictation was read to its end.
    void dictation_completed();
    // The latest reading's final step, on every path.
    void finished();
    // A phrase group asked for at the pupil's pace was heard to its end.
    void group_heard(int sentence, int group);

private:
    class PostingObserver;
    bool current(const std::shared_ptr<StopToken>& token) const { return token_ == token; }

    std::shared_ptr<const SharedContext> context_;
    std::shared_ptr<StopToken> token_;
    WorkerHandle worker_; // the latest reading; closing the window abandons it
    bool phrase_groups_ = false;
};

} // namespace velora
