/*
 * Drives one libpq connection without blocking calls, so that waiting on the socket goes through
 * wait() and its time-out. The constructor checks the settings, connects step by step and then
 * makes the connection non-blocking. From there a statement is queued, flushed, and its results
 * read until libpq gives null, which has to happen before the next statement can be sent. Failures
 * that libpq or the server report go through Reporter, which hides the secrets and throws.
 */
#include "store/pg_session.h"

#include "base/paths.h"
#include "store/server_uri.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>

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

// Rounds to the nearest tenth and writes it with a French comma: 1250 ms gives 13 tenths, "1,3 s";
// 5000 ms gives "5 s".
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
    // Breaks become spaces before the end is trimmed, so a final line break goes too.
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

// Stages at which a connection to the server stands (TLS or startup under way).
bool is_past_tcp_connect(ConnStatusType status) {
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

// A pass file that cannot be opened adds no text here and raises nothing; check_settings reports
// an absent one.
std::vector<std::string> secrets_of(const ResultsServerSettings& settings) {
    std::vector<std::string> secrets = server_uri_secrets(settings.uri);
    if (!settings.password_file.empty()) {
        std::ifstream in(settings.password_file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        for (std::string& secret : pass_file_secrets(text.str())) {
            secrets.push_back(std::move(secret));
        }
    }
    return secrets;
}

} // namespace

void PgSession::Reporter::fail(Kind kind, const std::string& message, const std::string& library_text) const {
    std::string diagnostic = "[SERVEUR RÉSULTATS] " + shown_uri;
    if (!library_text.empty()) {
        diagnostic += " : " + one_line(library_text);
    }
    throw ResultsServerError(kind, scrub_secrets(message, secrets), scrub_secrets(diagnostic, secrets));
}

// The French sentence for a statement the server refused, from its SQLSTATE.
void PgSession::Reporter::fail_statement(const PGresult* result) const {
    // The field is null when libpq made the error itself, and a std::string cannot be built from
    // null.
    const char* state_field = libpq().PQresultErrorField(result, PG_DIAG_SQLSTATE);
    const std::string state = state_field != nullptr ? state_field : "";
    const std::string text = libpq().PQresultErrorMessage(result);
    if (state == "42P01") {
        fail(Kind::MissingTables, "Serveur de résultats : tables absentes ; lancez « velora-cli results init-server ».",
             text);
    }
    if (state == "42501") {
        fail(Kind::Refused, "Serveur de résultats : ce compte n'a pas les droits nécessaires.", text);
    }
    if (state == "53100") {
        fail(Kind::Refused, "Serveur de résultats : disque plein sur le serveur.", text);
    }
    // Prefixes take in whole groups of codes: 57P01 and 57P03 both match, but 57014, a cancelled
    // statement, does not and ends as Refused below.
    if (state.starts_with("08") || state.starts_with("57P")) {
        fail(Kind::Unreachable, "Serveur injoignable : le serveur de résultats s'arrête ou redémarre.", text);
    }
    fail(Kind::Refused, "Serveur de résultats : requête refusée (code " + state + ").", text);
}

// reporter_ is built before the body runs because both steps report through it, even for a URI
// that does not parse. If connect throws, conn_ is already a complete member, so its deleter still
// closes the connection.
PgSession::PgSession(const ResultsServerSettings& settings)
    : timeout_(settings.timeout), reporter_{redact_server_uri(settings.uri), secrets_of(settings)} {
    check_settings(settings);
    connect(settings);
}

// The URI and the pass file are checked before libpq sees them, so the teacher reads what to
// change rather than an authentication failure (libpq skips a pass file others may read).
void PgSession::check_settings(const ResultsServerSettings& settings) const {
    char* error = nullptr;
    PQconninfoOption* options = libpq().PQconninfoParse(settings.uri.c_str(), &error);
    if (options == nullptr) {
        // The text is copied before libpq's buffer is freed, since fail() throws and nothing after
        // it would run.
        const std::string text = error != nullptr ? error : "";
        libpq().PQfreemem(error);
        reporter_.fail(Kind::Configuration,
                       "Serveur de résultats : adresse invalide dans velora.toml ([results] server).", text);
    }
    libpq().PQconninfoFree(options);
    if (settings.password_file.empty()) {
        return;
    }
    const std::string shown = path_to_utf8(settings.password_file);
    std::error_code ec;
    const fs::file_status status = fs::status(settings.password_file, ec);
    // A directory gives no error code, so the file's type is tested as well; ec then has no
    // message to pass on.
    if (ec || !fs::is_regular_file(status)) {
        reporter_.fail(Kind::Configuration, "Serveur de résultats : fichier de mots de passe introuvable : " + shown,
                       ec ? ec.message() : "");
    }
#ifndef _WIN32
    const auto others = fs::perms::group_all | fs::perms::others_all;
    // One bit for the group or for others is enough to refuse the file: mode 640 fails, 600
    // passes.
    if ((status.permissions() & others) != fs::perms::none) {
        reporter_.fail(Kind::Configuration,
                       "Serveur de résultats : le fichier de mots de passe " + shown +
                           " ne doit être lisible que par son propriétaire (chmod 600).",
                       "");
    }
#endif
}

void PgSession::connect(const ResultsServerSettings& settings) {
    // Whole seconds, rounded up and at least 2: 5000 ms gives 5, 5001 ms gives 6, 500 ms gives 2.
    const std::string timeout_s = std::to_string(std::max<long long>(2, (timeout_.count() + 999) / 1000));
    // The arrays below hold bare pointers, so this string and timeout_s must live until libpq has
    // read them.
    const std::string pass_file = path_to_utf8(settings.password_file);
    // The URI comes first: the parameters after it override its own.
    std::vector<const char*> keys{"dbname", "connect_timeout", "client_encoding", "fallback_application_name"};
    std::vector<const char*> values{settings.uri.c_str(), timeout_s.c_str(), "UTF8", "velora-zivov"};
    if (!settings.password_file.empty()) {
        keys.push_back("passfile");
        values.push_back(pass_file.c_str());
    }
    // libpq has no count to go by: the null key ends the list.
    keys.push_back(nullptr);
    values.push_back(nullptr);

    // Connecting step by step lets every wait have the time-out, the TLS handshake and the
    // login included (the blocking call would wait for ever on a server that never answers).
    conn_.reset(libpq().PQconnectStartParams(keys.data(), values.data(), 1));
    // Null means only that libpq could not allocate the connection; other early failures show as
    // CONNECTION_BAD, which skips the loop.
    if (!conn_) {
        reporter_.fail(Kind::Unreachable, "Serveur injoignable : mémoire insuffisante.", "");
    }
    // libpq asks callers to act as if the first poll had already returned "writing", so the loop
    // starts by waiting for a writable socket.
    PostgresPollingStatusType poll_status = PGRES_POLLING_WRITING;
    bool reached_server = false;
    ConnStatusType last_stage = libpq().PQstatus(conn_.get());
    while (libpq().PQstatus(conn_.get()) != CONNECTION_BAD && poll_status != PGRES_POLLING_OK &&
           poll_status != PGRES_POLLING_FAILED) {
        // Each step gets the full time-out afresh, so a slow login of several steps may take
        // longer than timeout_ in total.
        if (!wait(poll_status == PGRES_POLLING_READING ? POLLIN : POLLOUT)) {
            timed_out();
        }
        // The stage is read before the poll because a failing poll sets the status to
        // CONNECTION_BAD, and fail_connection needs to know where the attempt stood.
        last_stage = libpq().PQstatus(conn_.get());
        reached_server = reached_server || is_past_tcp_connect(last_stage);
        poll_status = libpq().PQconnectPoll(conn_.get());
    }
    if (libpq().PQstatus(conn_.get()) != CONNECTION_OK) {
        fail_connection(reached_server, last_stage == CONNECTION_SSL_STARTUP);
    }
    // libpq prints server notices on stderr by default; the empty processor silences them.
    libpq().PQsetNoticeProcessor(
        conn_.get(), [](void*, const char*) {}, nullptr);
    // From here a send may leave part of its data queued, which is why flush() comes before
    // reading results.
    if (libpq().PQsetnonblocking(conn_.get(), 1) != 0) {
        lost();
    }
}

// libpq gives no code for a failed connection: its stage and its (English) text tell the cause.
void PgSession::fail_connection(bool reached_server, bool during_tls) const {
    const std::string text = libpq().PQerrorMessage(conn_.get());
    // Tested first because such a refusal can also mention SSL ("SSL off") and would otherwise be
    // taken for a TLS failure.
    if (contains(text, "pg_hba.conf")) {
        reporter_.fail(Kind::Refused, "Serveur de résultats : ce poste n'est pas autorisé par le serveur.", text);
    }
    const bool tls_text = contains(text, "SSL") || contains(text, "certificate") || contains(text, "GSS");
    // The stage counts as well as the text: a connection cut during the handshake may leave a
    // message that names neither SSL nor a certificate.
    if (during_tls || tls_text) {
        reporter_.fail(Kind::Security,
                       "Serveur de résultats : connexion sécurisée impossible (certificat ou réglage sslmode).", text);
    }
    if (contains(text, "password") || contains(text, "authentication")) {
        reporter_.fail(Kind::Authentication, "Serveur de résultats : compte ou mot de passe refusé.", text);
    }
    // Below this test the server has answered, so what remains is a refusal by the server and not
    // a network failure.
    if (!reached_server) {
        reporter_.fail(Kind::Unreachable, "Serveur injoignable : la connexion au serveur de résultats a échoué.", text);
    }
    if (contains(text, "does not exist")) {
        reporter_.fail(Kind::Configuration, "Serveur de résultats : compte ou base de données inconnus.", text);
    }
    reporter_.fail(Kind::Refused, "Serveur de résultats : connexion refusée par le serveur.", text);
}

void PgSession::lost() const {
    reporter_.fail(Kind::Unreachable, "Serveur injoignable : la connexion au serveur de résultats a été coupée.",
                   libpq().PQerrorMessage(conn_.get()));
}

// libpq itself has not failed at this point, so the diagnostic gets its own text instead of
// PQerrorMessage.
void PgSession::timed_out() const {
    reporter_.fail(Kind::Unreachable,
                   "Serveur injoignable : pas de réponse du serveur de résultats en " + seconds_text(timeout_) + ".",
                   "no answer within the time-out");
}

// Waits until the socket is ready for `events`; false after `timeout_` without it.
bool PgSession::wait(short events) const {
    // Asked for at each wait, since libpq may change sockets while connecting, for instance when
    // it tries a host's next address.
    const int fd = libpq().PQsocket(conn_.get());
    if (fd < 0) {
        return true; // libpq reports the failure itself on its next call
    }
    pollfd entry{};
    entry.fd = fd;
    entry.events = events;
    // The deadline is set once, so a wait interrupted by a signal resumes with the time left: of
    // 5000 ms, 3000 remain after an interruption at 2000.
    const auto deadline = Clock::now() + timeout_;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // A negative time must not reach poll, which would take it as no limit.
        if (left.count() <= 0) {
            return false;
        }
        const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (ready == 0) {
            return false;
        }
        if (ready > 0 || errno != EINTR) {
            return true; // an error of the socket shows in libpq's next call
        }
    }
}

// Queues one statement without waiting. The values go as text, with types left to the server, and
// the final 0 asks for text answers, the format pg_row.cpp parses. No value can be SQL NULL: an
// empty string is sent as an empty string.
void PgSession::send(const char* sql, const std::vector<std::string>& params) {
    std::vector<const char*> values;
    for (const std::string& p : params) {
        values.push_back(p.c_str());
    }
    if (libpq().PQsendQueryParams(conn_.get(), sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                                  nullptr, 0) == 0) {
        lost();
    }
}

// Gives the caller ownership of the statement's single result. finish() has by then read up to
// libpq's null, so the session is ready for another statement.
PgResultPtr PgSession::exec(const char* sql, const std::vector<std::string>& params) {
    send(sql, params);
    std::vector<PgResultPtr> results = finish();
    if (results.size() != 1) {
        lost();
    }
    return std::move(results.front());
}

// PQsendQuery, unlike PQsendQueryParams, accepts several statements in one text. The server runs
// them as one transaction unless the script controls its own, so a failure also undoes the
// statements before it.
void PgSession::exec_script(const std::string& sql) {
    if (libpq().PQsendQuery(conn_.get(), sql.c_str()) == 0) {
        lost();
    }
    finish();
}

void PgSession::exec_each_row(const char* sql, const std::vector<std::string>& params,
                              const std::function<void(const PGresult* result)>& row) {
    send(sql, params);
    // libpq accepts this mode only right after the send, before a result has been fetched.
    if (libpq().PQsetSingleRowMode(conn_.get()) == 0) {
        lost();
    }
    flush();
    while (PgResultPtr result = next_result()) {
        // Three rows arrive as three single-row results, then an empty one that marks the end and
        // is not handed on. Each result is freed after its turn, so `row` must copy what it keeps.
        if (libpq().PQresultStatus(result.get()) == PGRES_SINGLE_TUPLE) {
            row(result.get());
        }
    }
}

// Sends what is queued.
void PgSession::flush() {
    for (;;) {
        const int flushed = libpq().PQflush(conn_.get());
        if (flushed == 0) {
            return;
        }
        if (flushed < 0) {
            lost();
        }
        // Waits for reading too: a server blocked on sending its own output would stop taking
        // ours, and neither side would advance until that output is read.
        if (!wait(POLLIN | POLLOUT)) {
            timed_out();
        }
        if (libpq().PQconsumeInput(conn_.get()) == 0) {
            lost();
        }
    }
}

PgResultPtr PgSession::next_result() {
    // PQgetResult blocks while libpq is busy, out of reach of the time-out, so it is called only
    // once a result is complete.
    while (libpq().PQisBusy(conn_.get()) != 0) {
        if (!wait(POLLIN)) {
            timed_out();
        }
        if (libpq().PQconsumeInput(conn_.get()) == 0) {
            lost();
        }
    }
    PgResultPtr result(libpq().PQgetResult(conn_.get()));
    if (result) {
        const ExecStatusType status = libpq().PQresultStatus(result.get());
        // Checked here so that the three ways of running a statement fail alike. Throwing leaves
        // the query's end unread, so the session cannot take another statement afterwards.
        if (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE || status == PGRES_NONFATAL_ERROR) {
            reporter_.fail_statement(result.get());
        }
    }
    return result;
}

// Sends what is queued, then gathers every result of the current query; a statement the server
// refused ends the call with its error.
std::vector<PgResultPtr> PgSession::finish() {
    flush();
    std::vector<PgResultPtr> results;
    // The loop must run up to the null even when one result is expected, or libpq would still
    // count the query as in progress.
    while (PgResultPtr result = next_result()) {
        results.push_back(std::move(result));
    }
    return results;
}

} // namespace velora
