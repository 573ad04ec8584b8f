#pragma once

#include "base/constants.h"

#include "base/install_config.h"
#include "store/result_query.h"
#include "store/results_store.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velora {

// A computer room's shared results server (PostgreSQL, through libpq). It holds the same results
// as each PC's database, plus where each came from (`poste`) and a unique id given on the PC
// (`uid`), so that a result sent twice is stored once.

// One error of a result, in text order: the same as a PC stores.
using ServerResultError = ResultError;

// One result as the server keeps it.
struct ServerResult {
    std::string uid;                           // UUID text made on the PC; unique on the server
    std::string poste;                         // the PC's name
    ResultRow row;                             // row.id is the server's own id when listed, and ignored when sent
    std::optional<std::string> marking_scheme; // marking scheme; none = the default one
    std::optional<std::string> reference_text; // the dictation's text as it was corrected
    std::vector<ServerResultError> errors;
    ResultProvenance provenance = {}; // first_uid in lower case, as uids travel

    bool operator==(const ServerResult&) const = default;
};

// What the server did with a batch, by uid in lower case. A uid in neither list was stored by
// another PC during the batch: it is sent again next time.
struct BatchReceipt {
    std::size_t newly_stored = 0;
    // The server holds these with the content sent (stored now, or before): they are sent.
    std::vector<std::string> held;
    // The server holds another result under these uids (another PC, date, pupil or text): not sent.
    std::vector<std::string> conflicts;
};

// A failure to reach or use the server. what() is a French sentence for the user; diagnostic() is
// the library's own description for the diagnostic line. Neither ever holds a password.
class ResultsServerError : public std::runtime_error {
public:
    enum class Kind {
        Unreachable,    // no connection, connection lost, or no answer within the time-out
        Authentication, // the server refused the account or its password
        Security,       // TLS could not be set up as the URI asks (certificate, sslmode)
        Configuration,  // the URI or the pass file cannot be used
        MissingTables,  // the tables are absent (and could not be created)
        Refused,        // the server refused a statement (rights, disk full, …)
    };

    ResultsServerError(Kind kind, const std::string& message, std::string diagnostic)
        : std::runtime_error(message), kind_(kind), diagnostic_(std::move(diagnostic)) {}

    Kind kind() const { return kind_; }
    const std::string& diagnostic() const { return diagnostic_; }

private:
    Kind kind_;
    std::string diagnostic_;
};

// Where the server is and how to log in.
struct ResultsServerSettings {
    std::string uri;                     // libpq URI, postgresql://…
    std::filesystem::path password_file; // libpq pass file; empty: libpq's own defaults
    std::chrono::milliseconds timeout = RESULTS_SERVER_TIMEOUT;
};

// The settings velora.toml's [results] table gives; meaningful only when `server` is set.
ResultsServerSettings results_server_settings(const ResultsConfig& config);

// What list_results returns; filters come with the teacher's view.
struct ServerResultQuery {
    bool with_errors = false;
};

// The server's results. Every call opens its own connection and closes it before returning, so
// one object may serve several threads at once; every call throws ResultsServerError.
class PgResultsServer {
public:
    explicit PgResultsServer(ResultsServerSettings settings);

    // Creates the tables when they are missing; changes nothing when they are there, so an
    // account that may only insert and read can call it too. Safe from several PCs at once.
    void ensure_schema() const;

    // Stores a batch in one transaction and returns once it is committed: each result whose uid
    // (compared in lower case) the server does not hold yet, with its errors, under its uid in
    // lower case; the others are left as they are. The receipt says which uids the server now holds
    // with the batch's content and which it holds with another. After a failure (time-out
    // included) the batch may or may not have been committed: sending it again is always safe.
    BatchReceipt store_batch(const std::vector<ServerResult>& batch) const;
    // The same; returns the number of results newly stored.
    std::size_t insert_batch(const std::vector<ServerResult>& batch) const;

    // The server's results, newest (highest server id) first.
    std::vector<ServerResult> list_results(const ServerResultQuery& query = {}) const;

    // The teacher's queries on the server, as result_query.h's on a PC's file, each summary with
    // its poste: the same filters (and the poste's) and the same order; ids are the server's.
    void for_each_summary(const ResultQuery& query, const std::function<void(const ResultSummary&)>& row) const;
    std::vector<ResultSummary> query_summaries(const ResultQuery& query) const;
    std::int64_t count() const;
    // The classes, dictations and postes the server holds, each once, in French order.
    ResultChoices choices() const;
    // One result with its texts and errors; nullopt when the server has none of that id.
    std::optional<ResultDetail> find(long long id) const;
    // Whole results in the query's order, for the exports and the reports: read a few hundred at
    // a time, so that memory stays small whatever the server holds.
    void for_each_result(const ResultQuery& query, const std::function<void(const ServerResult&)>& row) const;
    // Every stored error with its result, newest result first, each result's errors in text order.
    void for_each_error(const std::function<void(const ResultErrorRow&)>& row) const;

    // The URI without its password, for messages.
    std::string display_uri() const;

private:
    ResultsServerSettings settings_;
};

} // namespace velora
