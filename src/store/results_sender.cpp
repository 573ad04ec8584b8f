#include "store/results_sender.h"

#include "base/french_errors.h"
#include "store/outbox.h"
#include "store/result_uid.h"
#include "store/results_store.h"

#include <algorithm>
#include <iostream>
#include <set>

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
BatchReceipt send(const PgResultsServer& server, const std::vector<ServerResult>& batch) {
    try {
        return server.store_batch(batch);
    } catch (const ResultsServerError& e) {
        if (e.kind() != Kind::MissingTables) {
            throw;
        }
        server.ensure_schema();
        return server.store_batch(batch);
    }
}

// The batch's local ids the server holds as sent, and those it holds another result for. A uid
// that comes twice (in capitals once) is decided for its first result only: the other waits for
// the next pass, when it is alone.
struct Decided {
    std::vector<long long> sent;
    std::vector<long long> in_conflict;
};

Decided decide(const std::vector<ServerResult>& batch, const BatchReceipt& receipt) {
    const std::set<std::string> held(receipt.held.begin(), receipt.held.end());
    const std::set<std::string> conflicts(receipt.conflicts.begin(), receipt.conflicts.end());
    std::set<std::string> seen;
    Decided decided;
    for (const ServerResult& r : batch) {
        const std::string uid = lower_case_uid(r.uid);
        if (!seen.insert(uid).second) {
            continue;
        }
        if (held.contains(uid)) {
            decided.sent.push_back(r.row.id);
        } else if (conflicts.contains(uid)) {
            decided.in_conflict.push_back(r.row.id);
        }
    }
    return decided;
}

// One line per result newly found in conflict, for whoever reads the logs: it stays on this PC.
void report_conflicts(const std::vector<ServerResult>& batch, const std::vector<long long>& ids,
                      const PgResultsServer& server) {
    for (const ServerResult& r : batch) {
        if (std::find(ids.begin(), ids.end(), r.row.id) != ids.end()) {
            std::cerr << "[CONFLIT RÉSULTAT] " << server.display_uri() << " : le serveur garde un autre résultat sous "
                      << "l'identifiant " << lower_case_uid(r.uid) << " ; le résultat n° " << r.row.id
                      << " de ce poste (" << r.row.student << ", " << r.row.date << ", poste " << r.poste
                      << ") reste en attente sur ce poste." << std::endl;
        }
    }
}

} // namespace

SyncOutcome sync_outbox(const DatabaseFile& database, const PgResultsServer& server, const std::string& poste,
                        std::size_t batch_size, const std::atomic<bool>* stop) {
    SyncOutcome outcome;
    long long after_id = 0; // one walk through the outbox: a result in conflict is tried once a pass
    try {
        while (stop == nullptr || !stop->load()) {
            const std::vector<ServerResult> batch = pending_results(database, batch_size, poste, after_id);
            if (batch.empty()) {
                break;
            }
            const Decided decided = decide(batch, send(server, batch));
            remove_from_outbox(database, decided.sent);
            outcome.sent += decided.sent.size();
            report_conflicts(
                batch,
                mark_in_conflict(database, decided.in_conflict, format_result_date(std::chrono::system_clock::now())),
                server);
            after_id = batch.back().row.id;
        }
    } catch (const ResultsServerError& e) {
        outcome = failure(std::move(outcome), e.what(), e.diagnostic());
    } catch (const std::exception& e) {
        outcome = failure(std::move(outcome), "Base de données de ce poste : " + french_failure(e),
                          std::string("[ENVOI RÉSULTATS] ") + e.what());
    }
    try {
        outcome.pending = pending_result_count(database);
        outcome.conflicts = conflicting_result_count(database);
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
        // Results in conflict wait for someone to settle them on the server, not for a retry.
        if (report.outcome.pending > report.outcome.conflicts) {
            wake_.wait_for(lock, retry_interval_, woken);
        } else {
            wake_.wait(lock, woken);
        }
        after_save = save_waiting_;
        save_waiting_ = false;
    }
}

} // namespace velora
