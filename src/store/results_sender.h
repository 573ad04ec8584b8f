#pragma once

#include "base/constants.h"
#include "base/worker.h"

#include "store/database.h"
#include "store/pg_results_server.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace velora {

// What the pupil reads when a result could not reach the results server: it is safe on this PC.
inline constexpr std::string_view RESULT_KEPT_ON_THIS_PC =
    "Résultat enregistré sur ce poste ; il sera envoyé au serveur dès que possible.";

// How many results travel in one server transaction.
inline constexpr std::size_t SYNC_BATCH_SIZE = 500;

// What one pass of the outbox did.
struct SyncOutcome {
    std::size_t sent = 0;      // results taken out of the outbox: the server holds them now, with their content
    std::size_t pending = 0;   // results still waiting after the pass, those in conflict included
    std::size_t conflicts = 0; // of those, results whose uid the server holds with other content
    bool failed = false;       // the pass ended early on a failure (the server's or this PC's database)
    std::string message;       // when failed: French, for the user
    std::string diagnostic;    // when failed: for the diagnostic line; never a password
};

// Sends every waiting result, oldest first, `batch_size` at a time: each batch in one server
// transaction (a uid the server holds already adds nothing), then out of the outbox once that
// transaction is committed, so whatever fails when, no result is lost and none is stored twice.
// A result whose uid the server holds with other content stays in the outbox, marked in conflict
// (one diagnostic line on stderr when it is first found), and is tried again at each pass.
// Creates the server's tables when they are missing. Stops after the batch under way when `stop`
// becomes true. Never throws.
SyncOutcome sync_outbox(const DatabaseFile& database, const PgResultsServer& server, const std::string& poste,
                        std::size_t batch_size = SYNC_BATCH_SIZE, const std::atomic<bool>* stop = nullptr);

// The outbox's sender: a thread of its own that runs a pass at start, after each saved result,
// and every `retry_interval` while results wait (a failed pass included); idle otherwise.
class ResultsSender {
public:
    struct Report {
        SyncOutcome outcome;
        bool after_save = false; // the pass was asked for by result_saved()
    };
    // Called on the sender's thread after each pass.
    using Listener = std::function<void(const Report&)>;

    ResultsSender(DatabaseFile database, PgResultsServer server, std::string poste,
                  std::chrono::milliseconds retry_interval, Listener listener);
    // Ends the thread after the pass under way, which the server's time-outs bound.
    ~ResultsSender();
    ResultsSender(const ResultsSender&) = delete;
    ResultsSender& operator=(const ResultsSender&) = delete;

    // A result was saved: a pass as soon as the one under way, if any, ends. Never waits.
    void result_saved();

private:
    void run(const std::atomic<bool>& stop);

    const DatabaseFile database_;
    const PgResultsServer server_;
    const std::string poste_;
    const std::chrono::milliseconds retry_interval_;
    const Listener listener_;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool save_waiting_ = false; // under mutex_; so is the worker's stop request
    ScopedWorker worker_;       // last: it starts once everything above is made, and ends before any of it goes
};

} // namespace velora
