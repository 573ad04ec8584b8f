#include "store/pg_results_server.h"

#include "app/paths.h"
#include "store/server_uri.h"

#include <libpq-fe.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <unordered_map>

#ifdef _WIN32
#include <winsock2.h>
#define poll WSAPoll
#else
#include <poll.h>
#endif

namespace velora {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Kind = ResultsServerError::Kind;

struct ConnDeleter {
    void operator()(PGconn* conn) const { PQfinish(conn); }
};
struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using ConnPtr = std::unique_ptr<PGconn, ConnDeleter>;
using ResultPtr = std::unique_ptr<PGresult, ResultDeleter>;

// Held while two PCs might create the tables at the same moment (an arbitrary constant).
constexpr long long SCHEMA_LOCK_KEY = 0x76656c6f7261LL;

// Created inside one transaction that holds SCHEMA_LOCK_KEY; the two nullable columns are added
// to tables made before they existed.
const char* const CREATE_TABLES_SQL = "CREATE TABLE IF NOT EXISTS results ("
                                      " id BIGSERIAL PRIMARY KEY,"
                                      " uid TEXT NOT NULL UNIQUE,"
                                      " poste TEXT NOT NULL,"
                                      " student TEXT, class TEXT, dictation TEXT, date TEXT,"
                                      " score BIGINT, total_words BIGINT, mistakes BIGINT, student_text TEXT,"
                                      " bareme TEXT, reference_text TEXT);"
                                      "ALTER TABLE results ADD COLUMN IF NOT EXISTS bareme TEXT;"
                                      "ALTER TABLE results ADD COLUMN IF NOT EXISTS reference_text TEXT;"
                                      "CREATE TABLE IF NOT EXISTS result_errors ("
                                      " result_id BIGINT NOT NULL REFERENCES results (id),"
                                      " ord INTEGER NOT NULL,"
                                      " category TEXT NOT NULL, ref TEXT NOT NULL, typed TEXT NOT NULL,"
                                      " points DOUBLE PRECISION NOT NULL,"
                                      " PRIMARY KEY (result_id, ord));";

// True when both tables hold every column this program writes.
const char* const SCHEMA_PRESENT_SQL =
    "SELECT (SELECT count(*) FROM pg_attribute WHERE attrelid = to_regclass('results') AND NOT attisdropped"
    "        AND attname IN ('id', 'uid', 'poste', 'student', 'class', 'dictation', 'date', 'score',"
    "                        'total_words', 'mistakes', 'student_text', 'bareme', 'reference_text')) = 13"
    "   AND (SELECT count(*) FROM pg_attribute WHERE attrelid = to_regclass('result_errors') AND NOT attisdropped"
    "        AND attname IN ('result_id', 'ord', 'category', 'ref', 'typed', 'points')) = 6";

// The whole batch travels as one JSON parameter: one statement, hence one transaction, stores
// the new results and the errors of exactly those; a uid already on the server adds nothing.
const char* const INSERT_BATCH_SQL =
    "WITH batch AS ("
    "  SELECT b.n, b.r FROM json_array_elements($1::json) WITH ORDINALITY AS b(r, n)"
    "), inserted AS ("
    "  INSERT INTO results (uid, poste, student, class, dictation, date, score, total_words, mistakes,"
    "                       student_text, bareme, reference_text)"
    "  SELECT r->>'uid', r->>'poste', r->>'student', r->>'class', r->>'dictation', r->>'date',"
    "         (r->>'score')::bigint, (r->>'total_words')::bigint, (r->>'mistakes')::bigint,"
    "         r->>'student_text', r->>'bareme', r->>'reference_text'"
    "  FROM batch ORDER BY n"
    "  ON CONFLICT (uid) DO NOTHING"
    "  RETURNING id, uid"
    "), inserted_errors AS ("
    "  INSERT INTO result_errors (result_id, ord, category, ref, typed, points)"
    "  SELECT inserted.id, (e->>'ord')::integer, e->>'category', e->>'ref', e->>'typed',"
    "         (e->>'points')::double precision"
    "  FROM inserted JOIN batch ON batch.r->>'uid' = inserted.uid"
    "  CROSS JOIN LATERAL json_array_elements(batch.r->'errors') AS e"
    ")"
    "SELECT count(*) FROM inserted";

const char* const LIST_RESULTS_SQL =
    "SELECT id, uid, poste, student, class, dictation, date, score, total_words, mistakes, student_text,"
    "       bareme, reference_text FROM results ORDER BY id DESC";

const char* const LIST_ERRORS_SQL =
    "SELECT result_id, ord, category, ref, typed, points FROM result_errors ORDER BY result_id DESC, ord";

std::string seconds_text(std::chrono::milliseconds timeout) {
    const long long tenths = (timeout.count() + 50) / 100;
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0) {
        text += "," + std::to_string(tenths % 10);
    }
    return text + " s";
}

// libpq's messages end with a line break and may continue on indented lines.
std::string one_line(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\t', ' ');
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

bool contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

// What a failure is reported with: the secrets to hide and the URI shown in diagnostics.
struct Reporter {
    std::string shown_uri;
    std::vector<std::string> secrets;

    [[noreturn]] void fail(Kind kind, const std::string& message, const std::string& library_text) const {
        std::string diagnostic = "[SERVEUR RÉSULTATS] " + shown_uri;
        if (!library_text.empty()) {
            diagnostic += " : " + one_line(library_text);
        }
        throw ResultsServerError(kind, scrub_secrets(message, secrets), scrub_secrets(diagnostic, secrets));
    }
};

// The French sentence for a statement the server refused, from its SQLSTATE.
[[noreturn]] void fail_statement(const Reporter& reporter, const PGresult* result) {
    const char* state_field = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    const std::string state = state_field != nullptr ? state_field : "";
    const std::string text = PQresultErrorMessage(result);
    if (state == "42P01") {
        reporter.fail(Kind::MissingTables,
                      "Serveur de résultats : tables absentes ; lancez « velora-cli results init-server ».", text);
    }
    if (state == "42501") {
        reporter.fail(Kind::Refused, "Serveur de résultats : ce compte n'a pas les droits nécessaires.", text);
    }
    if (state == "53100") {
        reporter.fail(Kind::Refused, "Serveur de résultats : disque plein sur le serveur.", text);
    }
    if (state.starts_with("08") || state.starts_with("57P")) {
        reporter.fail(Kind::Unreachable, "Serveur injoignable : le serveur de résultats s'arrête ou redémarre.", text);
    }
    reporter.fail(Kind::Refused, "Serveur de résultats : requête refusée (code " + state + ").", text);
}

// Stages reached once a connection to the server stands (TLS or startup under way).
bool reached_server(ConnStatusType status) {
    switch (status) {
    case CONNECTION_AWAITING_RESPONSE:
    case CONNECTION_AUTH_OK:
    case CONNECTION_SETENV:
    case CONNECTION_SSL_STARTUP:
    case CONNECTION_CHECK_WRITABLE:
    case CONNECTION_CONSUME:
    case CONNECTION_GSS_STARTUP:
    case CONNECTION_CHECK_TARGET:
    case CONNECTION_CHECK_STANDBY:
        return true;
    default:
        return false;
    }
}

// One connection for one operation. Every wait on the socket ends after `timeout` without
// progress, so a server that accepts and then never answers fails in time.
class Session {
public:
    Session(const ResultsServerSettings& settings, Reporter reporter)
        : timeout_(settings.timeout), reporter_(std::move(reporter)) {
        connect(settings);
    }

    ResultPtr exec(const char* sql, const std::vector<std::string>& params = {}) {
        std::vector<const char*> values;
        for (const std::string& p : params) {
            values.push_back(p.c_str());
        }
        if (PQsendQueryParams(conn_.get(), sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                              nullptr, 0) == 0) {
            lost();
        }
        std::vector<ResultPtr> results = finish();
        if (results.size() != 1) {
            lost();
        }
        return std::move(results.front());
    }

    // Several statements without parameters, run in order; the first failure ends the script.
    void exec_script(const std::string& sql) {
        if (PQsendQuery(conn_.get(), sql.c_str()) == 0) {
            lost();
        }
        finish();
    }

private:
    void connect(const ResultsServerSettings& settings) {
        const std::string timeout_s = std::to_string(std::max<long long>(2, (timeout_.count() + 999) / 1000));
        const std::string pass_file = path_to_utf8(settings.password_file);
        // The URI comes first: the parameters after it override its own.
        std::vector<const char*> keys{"dbname", "connect_timeout", "client_encoding", "fallback_application_name"};
        std::vector<const char*> values{settings.uri.c_str(), timeout_s.c_str(), "UTF8", "velora-zivov"};
        if (!settings.password_file.empty()) {
            keys.push_back("passfile");
            values.push_back(pass_file.c_str());
        }
        keys.push_back(nullptr);
        values.push_back(nullptr);

        conn_.reset(PQconnectStartParams(keys.data(), values.data(), 1));
        if (!conn_) {
            reporter_.fail(Kind::Unreachable, "Serveur injoignable : mémoire insuffisante.", "");
        }
        PostgresPollingStatusType poll_status = PGRES_POLLING_WRITING;
        bool answered = false; // the TCP connection stood at some point
        ConnStatusType last_stage = PQstatus(conn_.get());
        while (PQstatus(conn_.get()) != CONNECTION_BAD && poll_status != PGRES_POLLING_OK &&
               poll_status != PGRES_POLLING_FAILED) {
            if (!wait(poll_status == PGRES_POLLING_READING ? POLLIN : POLLOUT)) {
                timed_out();
            }
            last_stage = PQstatus(conn_.get());
            answered = answered || reached_server(last_stage);
            poll_status = PQconnectPoll(conn_.get());
        }
        if (PQstatus(conn_.get()) != CONNECTION_OK) {
            fail_connection(answered, last_stage == CONNECTION_SSL_STARTUP);
        }
        PQsetNoticeProcessor(
            conn_.get(), [](void*, const char*) {}, nullptr);
        if (PQsetnonblocking(conn_.get(), 1) != 0) {
            lost();
        }
    }

    [[noreturn]] void fail_connection(bool answered, bool during_tls) const {
        const std::string text = PQerrorMessage(conn_.get());
        if (contains(text, "pg_hba.conf")) {
            reporter_.fail(Kind::Refused, "Serveur de résultats : ce poste n'est pas autorisé par le serveur.", text);
        }
        const bool tls_text = contains(text, "SSL") || contains(text, "certificate") || contains(text, "GSS");
        if (during_tls || tls_text) {
            reporter_.fail(Kind::Security,
                           "Serveur de résultats : connexion sécurisée impossible (certificat ou réglage sslmode).",
                           text);
        }
        if (contains(text, "password") || contains(text, "authentication")) {
            reporter_.fail(Kind::Authentication, "Serveur de résultats : compte ou mot de passe refusé.", text);
        }
        if (!answered) {
            reporter_.fail(Kind::Unreachable, "Serveur injoignable : la connexion au serveur de résultats a échoué.",
                           text);
        }
        if (contains(text, "does not exist")) {
            reporter_.fail(Kind::Configuration, "Serveur de résultats : compte ou base de données inconnus.", text);
        }
        reporter_.fail(Kind::Refused, "Serveur de résultats : connexion refusée par le serveur.", text);
    }

    [[noreturn]] void lost() const {
        reporter_.fail(Kind::Unreachable, "Serveur injoignable : la connexion au serveur de résultats a été coupée.",
                       PQerrorMessage(conn_.get()));
    }

    [[noreturn]] void timed_out() const {
        reporter_.fail(Kind::Unreachable,
                       "Serveur injoignable : pas de réponse du serveur de résultats en " + seconds_text(timeout_) +
                           ".",
                       "no answer within the time-out");
    }

    // Waits until the socket is ready for `events`; false after `timeout_` without it.
    bool wait(short events) const {
        const int fd = PQsocket(conn_.get());
        if (fd < 0) {
            return true; // libpq reports the failure itself on its next call
        }
        pollfd entry{};
        entry.fd = fd;
        entry.events = events;
        const auto deadline = Clock::now() + timeout_;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                return false;
            }
            const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
            if (ready > 0) {
                return true;
            }
            if (ready == 0) {
                return false;
            }
            // EINTR: try again until the deadline.
        }
    }

    // Sends what is queued, then gathers every result of the current query; a statement the
    // server refused ends the call with its error.
    std::vector<ResultPtr> finish() {
        for (;;) {
            const int flushed = PQflush(conn_.get());
            if (flushed == 0) {
                break;
            }
            if (flushed < 0 || !wait(POLLIN | POLLOUT)) {
                flushed < 0 ? lost() : timed_out();
            }
            if (PQconsumeInput(conn_.get()) == 0) {
                lost();
            }
        }
        std::vector<ResultPtr> results;
        for (;;) {
            while (PQisBusy(conn_.get()) == 0) {
                ResultPtr result(PQgetResult(conn_.get()));
                if (!result) {
                    return results;
                }
                const ExecStatusType status = PQresultStatus(result.get());
                if (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE || status == PGRES_NONFATAL_ERROR) {
                    fail_statement(reporter_, result.get());
                }
                results.push_back(std::move(result));
            }
            if (!wait(POLLIN)) {
                timed_out();
            }
            if (PQconsumeInput(conn_.get()) == 0) {
                lost();
            }
        }
    }

    std::chrono::milliseconds timeout_;
    Reporter reporter_;
    ConnPtr conn_;
};

Reporter make_reporter(const ResultsServerSettings& settings) {
    Reporter reporter{redact_server_uri(settings.uri), server_uri_secrets(settings.uri)};
    if (!settings.password_file.empty()) {
        std::ifstream in(settings.password_file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        for (std::string& secret : pass_file_secrets(text.str())) {
            reporter.secrets.push_back(std::move(secret));
        }
    }
    return reporter;
}

// The URI and the pass file are checked before libpq sees them, so the teacher reads what to
// change rather than an authentication failure (libpq skips a pass file others may read).
void check_settings(const ResultsServerSettings& settings, const Reporter& reporter) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(settings.uri.c_str(), &error);
    if (options == nullptr) {
        const std::string text = error != nullptr ? error : "";
        PQfreemem(error);
        reporter.fail(Kind::Configuration,
                      "Serveur de résultats : adresse invalide dans velora.toml ([results] server).", text);
    }
    PQconninfoFree(options);
    if (settings.password_file.empty()) {
        return;
    }
    const std::string shown = path_to_utf8(settings.password_file);
    std::error_code ec;
    const fs::file_status status = fs::status(settings.password_file, ec);
    if (ec || !fs::is_regular_file(status)) {
        reporter.fail(Kind::Configuration, "Serveur de résultats : fichier de mots de passe introuvable : " + shown,
                      ec ? ec.message() : "");
    }
#ifndef _WIN32
    const auto others = fs::perms::group_all | fs::perms::others_all;
    if ((status.permissions() & others) != fs::perms::none) {
        reporter.fail(Kind::Configuration,
                      "Serveur de résultats : le fichier de mots de passe " + shown +
                          " ne doit être lisible que par son propriétaire (chmod 600).",
                      "");
    }
#endif
}

Session open_session(const ResultsServerSettings& settings) {
    Reporter reporter = make_reporter(settings);
    check_settings(settings, reporter);
    return Session(settings, std::move(reporter));
}

// Text the server can store: PostgreSQL text holds no NUL character.
std::string server_text(const std::string& text) {
    std::string out = text;
    out.erase(std::remove(out.begin(), out.end(), '\0'), out.end());
    return out;
}

nlohmann::json optional_text(const std::optional<std::string>& value) {
    return value ? nlohmann::json(server_text(*value)) : nlohmann::json(nullptr);
}

std::string batch_json(const std::vector<ServerResult>& batch) {
    nlohmann::json rows = nlohmann::json::array();
    std::set<std::string> seen;
    for (const ServerResult& r : batch) {
        // A uid twice in one batch would give its errors twice.
        if (!seen.insert(r.uid).second) {
            continue;
        }
        nlohmann::json errors = nlohmann::json::array();
        for (const ServerResultError& e : r.errors) {
            errors.push_back({{"ord", e.ord},
                              {"category", server_text(e.category)},
                              {"ref", server_text(e.ref)},
                              {"typed", server_text(e.typed)},
                              {"points", e.points}});
        }
        rows.push_back({{"uid", server_text(r.uid)},
                        {"poste", server_text(r.poste)},
                        {"student", server_text(r.row.student)},
                        {"class", server_text(r.row.cls)},
                        {"dictation", server_text(r.row.dictation)},
                        {"date", server_text(r.row.date)},
                        {"score", r.row.score},
                        {"total_words", r.row.total_words},
                        {"mistakes", r.row.mistakes},
                        {"student_text", server_text(r.row.student_text)},
                        {"bareme", optional_text(r.bareme)},
                        {"reference_text", optional_text(r.reference_text)},
                        {"errors", std::move(errors)}});
    }
    // Bytes that are not UTF-8 become U+FFFD rather than failing the whole batch for ever.
    return rows.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string text_at(const PGresult* result, int row, int column) {
    return std::string(PQgetvalue(result, row, column), static_cast<std::size_t>(PQgetlength(result, row, column)));
}

std::optional<std::string> optional_at(const PGresult* result, int row, int column) {
    if (PQgetisnull(result, row, column) != 0) {
        return std::nullopt;
    }
    return text_at(result, row, column);
}

long long integer_at(const PGresult* result, int row, int column) {
    const char* text = PQgetvalue(result, row, column);
    long long value = 0;
    std::from_chars(text, text + PQgetlength(result, row, column), value);
    return value;
}

double real_at(const PGresult* result, int row, int column) {
    const char* text = PQgetvalue(result, row, column);
    double value = 0;
    std::from_chars(text, text + PQgetlength(result, row, column), value);
    return value;
}

} // namespace

ResultsServerSettings results_server_settings(const ResultsConfig& config) {
    return ResultsServerSettings{config.server, config.password_file, RESULTS_SERVER_TIMEOUT};
}

PgResultsServer::PgResultsServer(ResultsServerSettings settings) : settings_(std::move(settings)) {}

std::string PgResultsServer::display_uri() const {
    return redact_server_uri(settings_.uri);
}

void PgResultsServer::ensure_schema() const {
    Session session = open_session(settings_);
    if (std::string(PQgetvalue(session.exec(SCHEMA_PRESENT_SQL).get(), 0, 0)) == "t") {
        return;
    }
    const std::string script =
        "BEGIN; SELECT pg_advisory_xact_lock(" + std::to_string(SCHEMA_LOCK_KEY) + ");" + CREATE_TABLES_SQL + "COMMIT;";
    try {
        session.exec_script(script);
    } catch (const ResultsServerError& e) {
        if (e.kind() != Kind::Refused) {
            throw;
        }
        throw ResultsServerError(Kind::MissingTables,
                                 "Serveur de résultats : tables absentes, et ce compte ne peut pas les créer ; "
                                 "lancez « velora-cli results init-server » avec le compte propriétaire de la base.",
                                 e.diagnostic());
    }
}

std::size_t PgResultsServer::insert_batch(const std::vector<ServerResult>& batch) const {
    if (batch.empty()) {
        return 0;
    }
    Session session = open_session(settings_);
    const ResultPtr result = session.exec(INSERT_BATCH_SQL, {batch_json(batch)});
    return static_cast<std::size_t>(integer_at(result.get(), 0, 0));
}

std::vector<ServerResult> PgResultsServer::list_results(const ServerResultQuery& query) const {
    Session session = open_session(settings_);
    if (query.with_errors) {
        // Both reads see the same moment of the server.
        session.exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    }
    const ResultPtr rows = session.exec(LIST_RESULTS_SQL);
    std::vector<ServerResult> out;
    const int count = PQntuples(rows.get());
    out.reserve(static_cast<std::size_t>(count));
    std::unordered_map<long long, std::size_t> index_of_id;
    for (int i = 0; i < count; ++i) {
        const PGresult* r = rows.get();
        ServerResult s;
        s.row.id = integer_at(r, i, 0);
        s.uid = text_at(r, i, 1);
        s.poste = text_at(r, i, 2);
        s.row.student = text_at(r, i, 3);
        s.row.cls = text_at(r, i, 4);
        s.row.dictation = text_at(r, i, 5);
        s.row.date = text_at(r, i, 6);
        s.row.score = static_cast<decltype(s.row.score)>(integer_at(r, i, 7));
        s.row.total_words = static_cast<decltype(s.row.total_words)>(integer_at(r, i, 8));
        s.row.mistakes = static_cast<decltype(s.row.mistakes)>(integer_at(r, i, 9));
        s.row.student_text = text_at(r, i, 10);
        s.bareme = optional_at(r, i, 11);
        s.reference_text = optional_at(r, i, 12);
        index_of_id.emplace(s.row.id, out.size());
        out.push_back(std::move(s));
    }
    if (query.with_errors) {
        const ResultPtr errors = session.exec(LIST_ERRORS_SQL);
        const PGresult* e = errors.get();
        for (int i = 0, n = PQntuples(e); i < n; ++i) {
            const auto found = index_of_id.find(integer_at(e, i, 0));
            if (found == index_of_id.end()) {
                continue;
            }
            out[found->second].errors.push_back({static_cast<int>(integer_at(e, i, 1)), text_at(e, i, 2),
                                                 text_at(e, i, 3), text_at(e, i, 4), real_at(e, i, 5)});
        }
        session.exec("COMMIT");
    }
    return out;
}

} // namespace velora
