#pragma once

#include "base/install_config.h"
#include "store/database.h"
#include "store/pg_results_server.h"
#include "store/result_query.h"
#include "store/results_store.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velora {

// Where the teacher's views read results: this PC's file, or the computer room's server (every
// PC's results, each with its poste). The table, the detail, the exports and velora-cli read
// through this one interface. Every call may throw: SQLite::Exception from the file,
// ResultsServerError from the server.
class ResultsSource {
public:
    virtual ~ResultsSource() = default;

    // True for the room's server.
    virtual bool is_server() const = 0;
    // How many results it holds, whatever a filter says.
    virtual std::int64_t count() const = 0;
    // The classes, dictations and postes it holds, for the filter menus.
    virtual ResultChoices choices() const = 0;
    // The summaries `query` selects, in its order.
    virtual void for_each_summary(const ResultQuery& query,
                                  const std::function<void(const ResultSummary&)>& row) const = 0;
    // One whole result; nullopt when there is none of that id.
    virtual std::optional<ResultDetail> find(long long id) const = 0;
    // The whole results `query` selects, in its order, with their errors (velora-cli's listing).
    virtual void for_each_detail(const ResultQuery& query,
                                 const std::function<void(const ResultDetail&)>& row) const = 0;
    // Every whole result, newest first (the CSV export).
    virtual void for_each_row(const std::function<void(const ResultRow&)>& row) const = 0;
    // Every stored error with its result, newest result first (the error detail export).
    virtual void for_each_error(const std::function<void(const ResultErrorRow&)>& row) const = 0;
    // Deletes these results with their errors, all or none; returns how many were deleted. The
    // server's results are not deleted from a PC (its account may not): ResultsServerError.
    virtual std::size_t delete_results(std::span<const long long> ids) const = 0;
};

// This PC's results; `poste` names this PC in summaries of results older than the poste column.
std::shared_ptr<const ResultsSource> local_results_source(DatabaseFile database, std::string poste);
// The room's server.
std::shared_ptr<const ResultsSource> server_results_source(PgResultsServer server);

// What the teacher reads when the server is configured but cannot be used.
inline constexpr std::string_view SERVER_UNREACHABLE_NOTICE = "Serveur injoignable : résultats de ce poste seulement.";

// The source the teacher's views use.
struct TeacherSource {
    std::shared_ptr<const ResultsSource> source;
    // A server is configured but could not be reached: `source` is this PC's file.
    bool server_unreachable = false;
    std::string failure;    // then: why, in French
    std::string diagnostic; // then: the diagnostic line (no password)
};

// The server when one is configured and answers (its tables made when missing), else this PC's
// file. Waits at most the server's time-out for each step. Never throws.
TeacherSource open_teacher_source(const ResultsConfig& config, const DatabaseFile& database,
                                  std::chrono::milliseconds server_timeout = RESULTS_SERVER_TIMEOUT);

} // namespace velora
