#pragma once

#include "store/libpq.h"
#include "store/pg_results_server.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velora {

struct PgResultDeleter {
    void operator()(PGresult* result) const { libpq().PQclear(result); }
};
using PgResultPtr = std::unique_ptr<PGresult, PgResultDeleter>;

// One connection to the results server for one operation, closed at destruction. Every wait on
// the socket ends after the settings' time-out without progress, so a server that accepts and
// then never answers fails in time. Every failure is a ResultsServerError, scrubbed of the
// URI's and the pass file's passwords.
class PgSession {
public:
    // Checks the URI and the pass file, then connects.
    explicit PgSession(const ResultsServerSettings& settings);

    // One statement; every value is bound as a text parameter. A refused statement throws.
    PgResultPtr exec(const char* sql, const std::vector<std::string>& params = {});
    // Several statements without parameters, in order; the first failure ends the script.
    void exec_script(const std::string& sql);
    // One statement whose rows are handed to `row` one at a time as they arrive (libpq's
    // single-row mode), so a large answer is never held whole. A failure after some rows throws.
    void exec_each_row(const char* sql, const std::vector<std::string>& params,
                       const std::function<void(const PGresult* result)>& row);

private:
    struct ConnDeleter {
        void operator()(PGconn* conn) const { libpq().PQfinish(conn); }
    };
    // What a failure is reported with: the URI as shown and the secrets to hide.
    struct Reporter {
        std::string shown_uri;
        std::vector<std::string> secrets;
        [[noreturn]] void fail(ResultsServerError::Kind kind, const std::string& message,
                               const std::string& library_text) const;
        [[noreturn]] void fail_statement(const PGresult* result) const;
    };

    void check_settings(const ResultsServerSettings& settings) const;
    void connect(const ResultsServerSettings& settings);
    [[noreturn]] void fail_connection(bool reached_server, bool during_tls) const;
    [[noreturn]] void lost() const;
    [[noreturn]] void timed_out() const;
    bool wait(short events) const;
    void send(const char* sql, const std::vector<std::string>& params);
    void flush();
    // The next result of the current query, waiting for it; nullptr once the query is over.
    PgResultPtr next_result();
    std::vector<PgResultPtr> finish();

    std::chrono::milliseconds timeout_;
    Reporter reporter_;
    std::unique_ptr<PGconn, ConnDeleter> conn_;
};

} // namespace velora
