#include "store/results_sender.h"

#include "base/french_errors.h"
#include "store/outbox.h"

namespace velora {

namespace {

using Kind = ResultsServerError::Kind;

SyncOutcome failure(SyncOutcome outcome, std::string message, std::string diagnostic) {
    outcome.failed = true;
    outcome.message = std::move(message);
    outcome.diagnostic = std::move(diagnostic);
    return outcome;
}

// Sends one batch, creating the server's tables first when they turn out to be missing.
void send(const PgResultsServer& server, const std::vector<ServerResult>& batch) {
    try {
        server.insert_batch(batch);
    } catch (const ResultsServerError& e) {
        if (e.kind() != Kind::MissingTables) {
            throw;
        }
        server.ensure_schema();
        server.insert_batch(batch);
    }
}

} // namespace

SyncOutcome sync_outbox(const DatabaseFile& database, const PgResultsServer& server, const std::string& poste,
                        std::size_t batch_size, const std::atomic<bool>* stop) {
    SyncOutcome outcome;
    try {
        while (stop == nullptr || !stop->load()) {
            const std::vector<ServerResult> batch = pending_results(database, batch_size, poste);
            if (batch.empty()) {
                break;
            }
            send(server, batch);
            std::vector<long long> ids;
            ids.reserve(batch.size());
            for (const ServerResult& r : batch) {
                ids.push_back(r.row.id);
            }
            remove_from_outbox(database, ids);
            outcome.sent += batch.size();
        }
    } catch (const ResultsServerError& e) {
        outcome = failure(std::move(outcome), e.what(), e.diagnostic());
    } catch (const std::exception& e) {
        outcome = failure(std::move(outcome), "Base de données de ce poste : " + french_failure(e),
                          std::string("[ENVOI RÉSULTATS] ") + e.what());
    }
    try {
        outcome.pending = pending_result_count(database);
    } catch (const std::exception& e) {
        if (!outcome.failed) {
            outcome = failure(std::move(outcome), "Base de données de ce poste : " + french_failure(e),
                              std::string("[ENVOI RÉSULTATS] ") + e.what());
        }
    }
    return outcome;
}

ResultsSender::ResultsSender(DatabaseFile database, PgResultsServer server, std::string poste,
                             std::chrono::milliseconds retry_interval, Listener listener)
    : database_(std::move(database)), server_(std::move(server)), poste_(std::move(poste)),
      retry_interval_(retry_interval), listener_(std::move(listener)),
      worker_(WorkerHandle::start([this](const std::atomic<bool>& stop) { run(stop); })) {}

ResultsSender::~ResultsSender() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        worker_.handle().request_stop();
    }
    wake_.notify_all();
    // worker_, the last member, is waited for before any other goes.
}

void ResultsSender::result_saved() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        save_waiting_ = true;
    }
    wake_.notify_all();
}

void ResultsSender::run(const std::atomic<bool>& stop) {
    bool after_save = false;
    while (!stop.load()) {
        Report report{sync_outbox(database_, server_, poste_, SYNC_BATCH_SIZE, &stop), after_save};
        if (stop.load()) {
            break;
        }
        if (listener_) {
            listener_(report);
        }
        std::unique_lock<std::mutex> lock(mutex_);
        const auto woken = [this, &stop] {
            return stop.load() || save_waiting_;
        };
        if (report.outcome.pending > 0) {
            wake_.wait_for(lock, retry_interval_, woken);
        } else {
            wake_.wait(lock, woken);
        }
        after_save = save_waiting_;
        save_waiting_ = false;
    }
}

} // namespace velora
