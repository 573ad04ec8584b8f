/*
 * Keeps the queue of results stored on this PC that still wait for the results server.
 * pending_results hands out a batch in ascending local id, and a caller walks the whole queue by
 * passing the last id it got as the next after_id. Once the server has answered, the ids it holds
 * go to remove_from_outbox, and those it refuses go to mark_in_conflict, which leaves them in the
 * queue. The functions that touch the database open it themselves and share no state but the
 * outbox table.
 */
#include "store/outbox.h"

#include "store/sqlite_column.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <cstdint>
#include <unordered_map>

namespace velora {

// Results first, then their errors in a second query, joined here by local id. after_id is
// exclusive: with 3, 5 and 8 waiting and a limit of 2, the first call gives 3 and 5, and after_id
// = 5 gives 8. Results in conflict are returned like the others.
std::vector<ServerResult> pending_results(const DatabaseFile& database, std::size_t limit,
                                          const std::string& default_poste, long long after_id) {
    SQLite::Database db = open_database(database);
    // The rows and their errors as of one moment, even while the window saves another result.
    SQLite::Transaction tx(db);
    // The getColumn numbers below are positions in this list, and they are not read in order, so a
    // new column belongs at the end. The inner join passes over an outbox row whose result is
    // gone.
    SQLite::Statement rows(db, "SELECT r.id, r.uid, r.poste, r.student, r.class, r.dictation, r.date, r.score, "
                               "r.total_words, r.mistakes, r.student_text, r.bareme, r.reference_text, r.mode, "
                               "r.voice, r.rules_version, r.attempt, r.first_uid, r.shown_correction, r.word_count "
                               "FROM outbox AS o JOIN results AS r ON r.id = o.result_id "
                               "WHERE o.result_id > ? ORDER BY o.result_id LIMIT ?");
    rows.bind(1, static_cast<std::int64_t>(after_id));
    rows.bind(2, static_cast<std::int64_t>(limit));
    std::vector<ServerResult> out;
    std::unordered_map<long long, std::size_t> index_of_id;
    while (rows.executeStep()) {
        ServerResult r;
        r.row.id = rows.getColumn(0).getInt64();
        r.uid = text_of(rows.getColumn(1));
        r.poste = rows.getColumn(2).isNull() ? default_poste : text_of(rows.getColumn(2));
        r.row.student = text_of(rows.getColumn(3));
        r.row.cls = text_of(rows.getColumn(4));
        r.row.dictation = text_of(rows.getColumn(5));
        r.row.date = text_of(rows.getColumn(6));
        r.row.score = count_of(rows.getColumn(7));
        r.row.total_words = count_of(rows.getColumn(8));
        r.row.mistakes = count_of(rows.getColumn(9));
        r.row.student_text = text_of(rows.getColumn(10));
        // A NULL leaves the optional unset, which the server then stores as NULL too, distinct
        // from an empty text.
        if (!rows.getColumn(11).isNull()) {
            r.marking_scheme = text_of(rows.getColumn(11));
        }
        if (!rows.getColumn(12).isNull()) {
            r.reference_text = text_of(rows.getColumn(12));
        }
        r.provenance.voice = optional_text_of(rows.getColumn(14));
        r.provenance.rules_version = count_of(rows.getColumn(15));
        r.provenance.first_uid = optional_text_of(rows.getColumn(17));
        r.provenance.shown_correction = optional_text_of(rows.getColumn(18));
        // A NULL mode leaves the value a fresh ServerResult starts with.
        if (!rows.getColumn(13).isNull()) {
            r.row.mode = text_of(rows.getColumn(13));
        }
        // A result without an attempt number counts as a first try.
        r.row.attempt = count_of(rows.getColumn(16)).value_or(1);
        r.row.word_count = count_of(rows.getColumn(19));
        // Taken before push_back, so out.size() is the place this result is about to get. A
        // position stays valid when the vector grows; a pointer would not.
        index_of_id.emplace(r.row.id, out.size());
        out.push_back(std::move(r));
    }
    // front() and back() below need at least one result. The transaction has only read, so leaving
    // it without commit loses nothing.
    if (out.empty()) {
        return out;
    }
    // The batch's ids are ascending: their errors lie in that range (with those of results sent
    // before, which are skipped).
    SQLite::Statement errors(db, "SELECT result_id, ord, category, ref, typed, points FROM result_errors "
                                 "WHERE result_id BETWEEN ? AND ? ORDER BY result_id, ord");
    errors.bind(1, static_cast<std::int64_t>(out.front().row.id));
    errors.bind(2, static_cast<std::int64_t>(out.back().row.id));
    while (errors.executeStep()) {
        // With 3 and 8 in the batch, the range also brings the errors of 5 if that one has left
        // the outbox; it has no entry here.
        const auto found = index_of_id.find(errors.getColumn(0).getInt64());
        if (found == index_of_id.end()) {
            continue;
        }
        // The query's ORDER BY puts each result's errors in ord order, so appending keeps it.
        out[found->second].errors.push_back({errors.getColumn(1).getInt(), text_of(errors.getColumn(2)),
                                             text_of(errors.getColumn(3)), text_of(errors.getColumn(4)),
                                             errors.getColumn(5).getDouble()});
    }
    tx.commit();
    return out;
}

// Uses the same join as pending_results, so the number agrees with what its batches can deliver.
std::size_t pending_result_count(const DatabaseFile& database) {
    SQLite::Database db = open_database(database);
    // A result deleted while it waited leaves its outbox row behind: nothing to send for it.
    return static_cast<std::size_t>(
        db.execAndGet("SELECT count(*) FROM outbox AS o JOIN results AS r ON r.id = o.result_id").getInt64());
}

// Returns only the ids whose row really changed. For {4, 4, 7} with 7 marked earlier, the answer
// is {4}: the second 4 and the 7 no longer have a NULL conflict, and 7 keeps its first time. An id
// without an outbox row is passed over too.
std::vector<long long> mark_in_conflict(const DatabaseFile& database, const std::vector<long long>& result_ids,
                                        const std::string& when) {
    std::vector<long long> marked;
    if (result_ids.empty()) {
        return marked;
    }
    SQLite::Database db = open_database(database);
    SQLite::Transaction tx(db);
    SQLite::Statement mark(db, "UPDATE outbox SET conflict = ? WHERE result_id = ? AND conflict IS NULL");
    for (const long long id : result_ids) {
        mark.bind(1, when);
        mark.bind(2, static_cast<std::int64_t>(id));
        if (mark.exec() > 0) {
            marked.push_back(id);
        }
        // A statement must be reset before it takes new values and runs again.
        mark.reset();
    }
    // An exception before this point rolls every mark back, and no list is returned, so the caller
    // never reports a mark that was not kept.
    tx.commit();
    return marked;
}

// A part of pending_result_count, never more than it: the same join, narrowed to the marked rows.
std::size_t conflicting_result_count(const DatabaseFile& database) {
    SQLite::Database db = open_database(database);
    return static_cast<std::size_t>(
        db.execAndGet("SELECT count(*) FROM outbox AS o JOIN results AS r ON r.id = o.result_id "
                      "WHERE o.conflict IS NOT NULL")
            .getInt64());
}

std::string conflict_notice(std::size_t count) {
    if (count == 0) {
        return {};
    }
    return std::to_string(count) +
           (count == 1 ? " résultat en conflit avec le serveur" : " résultats en conflit avec le serveur");
}

// Deletes the queue entry alone, marked in conflict or not; the result and its errors stay in
// their tables. An id that is no longer queued deletes nothing and is no error.
void remove_from_outbox(const DatabaseFile& database, const std::vector<long long>& result_ids) {
    if (result_ids.empty()) {
        return;
    }
    SQLite::Database db = open_database(database);
    SQLite::Transaction tx(db);
    SQLite::Statement remove(db, "DELETE FROM outbox WHERE result_id = ?");
    for (const long long id : result_ids) {
        remove.bind(1, static_cast<std::int64_t>(id));
        remove.exec();
        remove.reset();
    }
    tx.commit();
}

} // namespace velora
