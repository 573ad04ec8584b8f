/*
 * Gives the teacher's views one read interface over two stores, this PC's database and the room's
 * server. The local source passes calls to the store functions and fills in a missing poste on
 * summaries and details; the server source passes them to its server object and refuses deletion.
 * open_teacher_source picks between them: it prepares the local one first and replaces it only
 * once the server has answered.
 */
#include "teacher/results_source.h"

#include "store/result_query.h"

namespace velora {

namespace {

class LocalResultsSource final : public ResultsSource {
public:
    LocalResultsSource(DatabaseFile database, std::string poste)
        : database_(std::move(database)), poste_(std::move(poste)) {}

    bool is_server() const override { return false; }
    std::int64_t count() const override { return count_results(database_); }
    ResultChoices choices() const override { return result_choices(database_); }
    void for_each_summary(const ResultQuery& query,
                          const std::function<void(const ResultSummary&)>& row) const override {
        // The summary arrives as a const reference, so a copy is made only when the poste must be
        // filled in. That copy dies when the callback returns: a receiver must copy whatever it
        // wants to keep.
        for_each_result_summary(database_, query, [&](const ResultSummary& s) {
            if (!s.poste.empty()) {
                row(s);
                return;
            }
            ResultSummary named = s; // made before results knew their PC: made here
            named.poste = poste_;
            row(named);
        });
    }
    std::optional<ResultDetail> find(long long id) const override {
        std::optional<ResultDetail> detail = find_result(database_, id);
        // Same rule as in the two listings, so a result opened alone names the same poste as its
        // table line.
        if (detail && detail->poste.empty()) {
            detail->poste = poste_;
        }
        return detail;
    }
    void for_each_detail(const ResultQuery& query, const std::function<void(const ResultDetail&)>& row) const override {
        for_each_result_detail(database_, query, [&](const ResultDetail& d) {
            if (!d.poste.empty()) {
                row(d);
                return;
            }
            ResultDetail named = d; // made before results knew their PC: made here
            named.poste = poste_;
            row(named);
        });
    }
    void for_each_row(const std::function<void(const ResultRow&)>& row) const override {
        for_each_result(database_, row);
    }
    void for_each_error(const std::function<void(const ResultErrorRow&)>& row) const override {
        for_each_result_error(database_, row);
    }
    std::size_t delete_results(std::span<const long long> ids) const override {
        // The velora:: prefix is needed: inside the class the plain name finds this member
        // function, which hides the store's function of the same name.
        return velora::delete_results(database_, ids);
    }

private:
    DatabaseFile database_;
    // The fallback name for results stored without a poste; it is put on what is handed out and is
    // not written back to the database by this class.
    std::string poste_;
};

class ServerResultsSource final : public ResultsSource {
public:
    explicit ServerResultsSource(PgResultsServer server) : server_(std::move(server)) {}

    bool is_server() const override { return true; }
    std::int64_t count() const override { return server_.count(); }
    ResultChoices choices() const override { return server_.choices(); }
    void for_each_summary(const ResultQuery& query,
                          const std::function<void(const ResultSummary&)>& row) const override {
        server_.for_each_summary(query, row);
    }
    std::optional<ResultDetail> find(long long id) const override { return server_.find(id); }
    void for_each_detail(const ResultQuery& query, const std::function<void(const ResultDetail&)>& row) const override {
        server_.for_each_result(query, [&row](const ServerResult& r) {
            // The fields are filled by position, so this list must follow the declaration order of
            // ResultDetail. The object is a temporary that lives only for the call to `row`.
            row(ResultDetail{r.row, r.reference_text, r.marking_scheme, r.errors, r.poste, r.provenance, r.uid});
        });
    }
    void for_each_row(const std::function<void(const ResultRow&)>& row) const override {
        // A default query carries no filter set here, and the order of the rows is the one a
        // default ResultQuery asks for. Changing those defaults would change what this listing
        // delivers.
        server_.for_each_result(ResultQuery{}, [&row](const ServerResult& r) { row(r.row); });
    }
    void for_each_error(const std::function<void(const ResultErrorRow&)>& row) const override {
        server_.for_each_error(row);
    }
    std::size_t delete_results(std::span<const long long>) const override {
        // Throws before touching anything, even for an empty list of ids. Callers can test
        // is_server() first to avoid offering the action.
        throw ResultsServerError(ResultsServerError::Kind::Refused,
                                 "Les résultats du serveur ne se suppriment pas depuis un poste.",
                                 "[SERVEUR RÉSULTATS] " + server_.display_uri() + " : deletion not offered");
    }

private:
    PgResultsServer server_;
};

} // namespace

std::shared_ptr<const ResultsSource> local_results_source(DatabaseFile database, std::string poste) {
    return std::make_shared<LocalResultsSource>(std::move(database), std::move(poste));
}

std::shared_ptr<const ResultsSource> server_results_source(PgResultsServer server) {
    return std::make_shared<ServerResultsSource>(std::move(server));
}

TeacherSource open_teacher_source(const ResultsConfig& config, const DatabaseFile& database,
                                  std::chrono::milliseconds server_timeout) {
    TeacherSource opened;
    // Set before the server is tried, so each early return below already carries a usable source.
    opened.source = local_results_source(database, config.poste);
    if (config.server.empty()) {
        return opened;
    }
    ResultsServerSettings settings = results_server_settings(config);
    // The time-out must be set before the settings are moved into the server object on the next
    // line.
    settings.timeout = server_timeout;
    PgResultsServer server(std::move(settings));
    try {
        // A server without tables yet (no PC has sent anything) is an empty server.
        server.ensure_schema();
    } catch (const ResultsServerError& e) {
        // ensure_schema doubles as the test that the server can be used. When it fails, the local
        // source stays in place and these three fields tell the caller why.
        opened.server_unreachable = true;
        opened.failure = e.what();
        opened.diagnostic = e.diagnostic();
        return opened;
    }
    // The connection object that passed the test is handed over itself, so nothing is set up
    // twice.
    opened.source = server_results_source(std::move(server));
    return opened;
}

} // namespace velora
