#include "store/pg_results_server.h"

#include "store/pg_row.h"
#include "store/pg_session.h"
#include "store/result_uid.h"
#include "store/server_uri.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <unordered_map>

namespace velora {

namespace {

using Kind = ResultsServerError::Kind;

// Held while two PCs might create the tables at the same moment (an arbitrary constant).
constexpr long long SCHEMA_LOCK_KEY = 0x76656c6f7261LL;

// Created inside one transaction that holds SCHEMA_LOCK_KEY; the two nullable columns are added
// to tables made before they existed.
const char* const CREATE_TABLES_SQL =
    "CREATE TABLE IF NOT EXISTS results ("
    " id BIGSERIAL PRIMARY KEY,"
    " uid TEXT NOT NULL UNIQUE,"
    " poste TEXT NOT NULL,"
    " student TEXT, class TEXT, dictation TEXT, date TEXT,"
    " score BIGINT, total_words BIGINT, mistakes BIGINT, student_text TEXT,"
    " bareme TEXT, reference_text TEXT);"
    "ALTER TABLE results ADD COLUMN IF NOT EXISTS bareme TEXT;"
    "ALTER TABLE results ADD COLUMN IF NOT EXISTS reference_text TEXT;"
    // Results sent by older versions: dictations, first tries, made
    // with settings nobody knows.
    "ALTER TABLE results ADD COLUMN IF NOT EXISTS mode TEXT NOT NULL DEFAULT 'dictée';"
    "ALTER TABLE results ADD COLUMN IF NOT EXISTS voice TEXT;"
    "ALTER TABLE results ADD COLUMN IF NOT EXISTS rules_version BIGINT;"
    "ALTER TABLE results ADD COLUMN IF NOT EXISTS attempt BIGINT NOT NULL DEFAULT 1;"
    "ALTER TABLE results ADD COLUMN IF NOT EXISTS first_uid TEXT;"
    "ALTER TABLE results ADD COLUMN IF NOT EXISTS shown_correction TEXT;"
    // The dictation's words; NULL in results sent by older versions (their total is shown).
    "ALTER TABLE results ADD COLUMN IF NOT EXISTS word_count BIGINT;"
    "CREATE TABLE IF NOT EXISTS result_errors ("
    " result_id BIGINT NOT NULL REFERENCES results (id),"
    " ord INTEGER NOT NULL,"
    " category TEXT NOT NULL, ref TEXT NOT NULL, typed TEXT NOT NULL,"
    " points DOUBLE PRECISION NOT NULL,"
    " PRIMARY KEY (result_id, ord));"
    // uids are compared in lower case (rows of older versions may not be).
    "CREATE INDEX IF NOT EXISTS results_uid_lower ON results (lower(uid));";

// True when both tables hold every column this program writes.
const char* const SCHEMA_PRESENT_SQL =
    "SELECT (SELECT count(*) FROM pg_attribute WHERE attrelid = to_regclass('results') AND NOT attisdropped"
    "        AND attname IN ('id', 'uid', 'poste', 'student', 'class', 'dictation', 'date', 'score',"
    "                        'total_words', 'mistakes', 'student_text', 'bareme', 'reference_text', 'mode',"
    "                        'voice', 'rules_version', 'attempt', 'first_uid', 'shown_correction',"
    "                        'word_count')) = 20"
    "   AND (SELECT count(*) FROM pg_attribute WHERE attrelid = to_regclass('result_errors') AND NOT attisdropped"
    "        AND attname IN ('result_id', 'ord', 'category', 'ref', 'typed', 'points')) = 6";

// The whole batch travels as one JSON parameter: one statement, hence one transaction, stores
// the new results and the errors of exactly those. A uid travels in lower case, is stored so, and
// is compared with the server's own in lower case (rows of older versions may hold capitals).
// A uid the server holds already adds nothing; the answer says, for each uid of the batch, whether
// the server held it with the same content (the same PC, date, pupil, class, dictation and text)
// or with another one: a conflict, which the PC keeps waiting rather than count as sent. A uid
// that another PC stored meanwhile (neither inserted nor seen) is "later": sent again next time.
const char* const INSERT_BATCH_SQL =
    "WITH batch AS ("
    "  SELECT b.n, b.r, b.r->>'uid' AS uid FROM json_array_elements($1::json) WITH ORDINALITY AS b(r, n)"
    "), held AS ("
    "  SELECT batch.uid,"
    "         bool_or(s.poste IS NOT DISTINCT FROM batch.r->>'poste'"
    "                 AND s.date IS NOT DISTINCT FROM batch.r->>'date'"
    "                 AND s.student IS NOT DISTINCT FROM batch.r->>'student'"
    "                 AND s.class IS NOT DISTINCT FROM batch.r->>'class'"
    "                 AND s.dictation IS NOT DISTINCT FROM batch.r->>'dictation'"
    "                 AND s.student_text IS NOT DISTINCT FROM batch.r->>'student_text') AS same"
    "  FROM batch JOIN results AS s ON lower(s.uid) = batch.uid"
    "  GROUP BY batch.uid"
    "), inserted AS ("
    "  INSERT INTO results (uid, poste, student, class, dictation, date, score, total_words, mistakes,"
    "                       student_text, bareme, reference_text, mode, voice, rules_version, attempt,"
    "                       first_uid, shown_correction, word_count)"
    "  SELECT batch.uid, r->>'poste', r->>'student', r->>'class', r->>'dictation', r->>'date',"
    "         (r->>'score')::bigint, (r->>'total_words')::bigint, (r->>'mistakes')::bigint,"
    "         r->>'student_text', r->>'bareme', r->>'reference_text', r->>'mode', r->>'voice',"
    "         (r->>'rules_version')::bigint, (r->>'attempt')::bigint, r->>'first_uid', r->>'shown_correction',"
    "         (r->>'word_count')::bigint"
    "  FROM batch WHERE NOT EXISTS (SELECT 1 FROM held WHERE held.uid = batch.uid) ORDER BY n"
    "  ON CONFLICT (uid) DO NOTHING"
    "  RETURNING id, uid"
    "), inserted_errors AS ("
    "  INSERT INTO result_errors (result_id, ord, category, ref, typed, points)"
    "  SELECT inserted.id, (e->>'ord')::integer, e->>'category', e->>'ref', e->>'typed',"
    "         (e->>'points')::double precision"
    "  FROM inserted JOIN batch ON batch.uid = inserted.uid"
    "  CROSS JOIN LATERAL json_array_elements(batch.r->'errors') AS e"
    ")"
    "SELECT batch.uid, CASE WHEN inserted.uid IS NOT NULL THEN 'new'"
    "                       WHEN held.same THEN 'same'"
    "                       WHEN held.uid IS NOT NULL THEN 'conflict'"
    "                       ELSE 'later' END"
    "  FROM batch LEFT JOIN inserted ON inserted.uid = batch.uid LEFT JOIN held ON held.uid = batch.uid"
    "  ORDER BY batch.n";

const char* const LIST_RESULTS_SQL =
    "SELECT id, uid, poste, student, class, dictation, date, score, total_words, mistakes, student_text,"
    "       bareme, reference_text, mode, voice, rules_version, attempt, first_uid, shown_correction, word_count"
    "  FROM results ORDER BY id DESC";

// Within one result the errors come by rising ord, so list_results can append them as they arrive.
// Columns are again read by position, 0 to 5.
const char* const LIST_ERRORS_SQL =
    "SELECT result_id, ord, category, ref, typed, points FROM result_errors ORDER BY result_id DESC, ord";

// Text the server can store: PostgreSQL text holds no NUL character.
std::string server_text(const std::string& text) {
    // A NUL left in would be dumped as a JSON escape that PostgreSQL refuses to turn into text,
    // and one such field would fail the statement for the whole batch. Removing it joins what
    // stands on both sides: a, NUL, b becomes ab.
    std::string out = text;
    out.erase(std::remove(out.begin(), out.end(), '\0'), out.end());
    return out;
}

// No value becomes JSON null, which ->> gives back as SQL NULL, so list_results can later tell an
// absent text from an empty one.
nlohmann::json optional_text(const std::optional<std::string>& value) {
    return value ? nlohmann::json(server_text(*value)) : nlohmann::json(nullptr);
}

nlohmann::json optional_number(const std::optional<std::int64_t>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

std::string batch_json(const std::vector<ServerResult>& batch) {
    nlohmann::json rows = nlohmann::json::array();
    std::set<std::string> seen;
    for (const ServerResult& r : batch) {
        // A uid twice in one batch would give its errors twice.
        if (!seen.insert(lower_case_uid(r.uid)).second) {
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
        rows.push_back(
            {{"uid", server_text(lower_case_uid(r.uid))},
             {"poste", server_text(r.poste)},
             {"student", server_text(r.row.student)},
             {"class", server_text(r.row.cls)},
             {"dictation", server_text(r.row.dictation)},
             {"date", server_text(r.row.date)},
             {"score", optional_number(r.row.score)},
             {"total_words", optional_number(r.row.total_words)},
             {"mistakes", optional_number(r.row.mistakes)},
             {"student_text", server_text(r.row.student_text)},
             {"bareme", optional_text(r.marking_scheme)},
             {"reference_text", optional_text(r.reference_text)},
             {"mode", server_text(r.row.mode)},
             {"voice", optional_text(r.provenance.voice)},
             {"rules_version", optional_number(r.provenance.rules_version)},
             {"attempt", r.row.attempt},
             {"first_uid", r.provenance.first_uid ? nlohmann::json(server_text(lower_case_uid(*r.provenance.first_uid)))
                                                  : nlohmann::json(nullptr)},
             {"shown_correction", optional_text(r.provenance.shown_correction)},
             {"word_count", optional_number(r.row.word_count)},
             {"errors", std::move(errors)}});
    }
    // Bytes that are not UTF-8 become U+FFFD rather than failing the whole batch for ever.
    return rows.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace

ResultsServerSettings results_server_settings(const ResultsConfig& config) {
    return ResultsServerSettings{config.server, config.password_file, RESULTS_SERVER_TIMEOUT};
}

// Nothing is checked or opened here: a bad URI or pass file shows at the first call that builds a
// PgSession.
PgResultsServer::PgResultsServer(ResultsServerSettings settings) : settings_(std::move(settings)) {}

std::string PgResultsServer::display_uri() const {
    return redact_server_uri(settings_.uri);
}

void PgResultsServer::ensure_schema() const {
    PgSession session(settings_);
    if (std::string(libpq().PQgetvalue(session.exec(SCHEMA_PRESENT_SQL).get(), 0, 0)) == "t") {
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

BatchReceipt PgResultsServer::store_batch(const std::vector<ServerResult>& batch) const {
    BatchReceipt receipt;
    if (batch.empty()) {
        return receipt;
    }
    PgSession session(settings_);
    const PgResultPtr result = session.exec(INSERT_BATCH_SQL, {batch_json(batch)});
    const PGresult* rows = result.get();
    for (int i = 0, n = libpq().PQntuples(rows); i < n; ++i) {
        std::string uid = text_at(rows, i, 0);
        const std::string state = text_at(rows, i, 1);
        if (state == "new") {
            ++receipt.newly_stored;
            receipt.held.push_back(std::move(uid));
        } else if (state == "same") {
            receipt.held.push_back(std::move(uid));
        } else if (state == "conflict") {
            receipt.conflicts.push_back(std::move(uid));
        }
    }
    return receipt;
}

std::size_t PgResultsServer::insert_batch(const std::vector<ServerResult>& batch) const {
    return store_batch(batch).newly_stored;
}

std::vector<ServerResult> PgResultsServer::list_results(const ServerResultQuery& query) const {
    PgSession session(settings_);
    if (query.with_errors) {
        // Both reads see the same moment of the server.
        session.exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    }
    const PgResultPtr rows = session.exec(LIST_RESULTS_SQL);
    std::vector<ServerResult> out;
    const int count = libpq().PQntuples(rows.get());
    out.reserve(static_cast<std::size_t>(count));
    std::unordered_map<long long, std::size_t> index_of_id;
    for (int i = 0; i < count; ++i) {
        const PGresult* r = rows.get();
        ServerResult s = server_result_at(r, i);
        index_of_id.emplace(s.row.id, out.size());
        out.push_back(std::move(s));
    }
    if (query.with_errors) {
        const PgResultPtr errors = session.exec(LIST_ERRORS_SQL);
        const PGresult* e = errors.get();
        for (int i = 0, n = libpq().PQntuples(e); i < n; ++i) {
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
