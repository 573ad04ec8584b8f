/*
 * Keeps pupils' unfinished typing in the drafts table, one row per DraftKey. The free functions
 * each open a connection and do one job; DraftWriter does the same writes from a thread of its
 * own. Its save and remove put changes in a shared State, whose run loop takes them as a batch,
 * writes them in one transaction and puts them back if that fails. One mutex and one condition
 * variable link the callers, the loop and flush.
 */
#include "store/drafts_store.h"

#include "store/results_store.h"
#include "text/utf8.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <condition_variable>
#include <iostream>
#include <map>
#include <mutex>

namespace velora {

// Only the name is trimmed, so " Léa " and "Léa" share a draft. An empty class is accepted.
std::optional<DraftKey> draft_key(std::string cls, std::string dictation, std::string_view typed_name) {
    std::string name = trim_white_space(std::string(typed_name));
    if (dictation.empty() || name.empty()) {
        return std::nullopt;
    }
    return DraftKey{std::move(cls), std::move(dictation), std::move(name)};
}

std::string gap_answers_draft(const std::vector<std::string>& answers) {
    // Answers of white space alone count as none, but one real answer keeps the whole list, blanks
    // included, so each answer stays at its gap's position.
    const bool answered =
        std::any_of(answers.begin(), answers.end(), [](const std::string& a) { return !trim_white_space(a).empty(); });
    return answered ? nlohmann::json(answers).dump() : std::string();
}

std::vector<std::string> gap_answers_of_draft(const std::string& text) {
    // With exceptions turned off, unreadable text gives a discarded value, which is not an array
    // and so ends as no answers.
    const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    std::vector<std::string> out;
    if (!parsed.is_array()) {
        return out;
    }
    for (const nlohmann::json& answer : parsed) {
        // An entry that is not a string becomes an empty answer rather than being skipped, or the
        // later answers would move to the wrong gap.
        out.push_back(answer.is_string() ? answer.get<std::string>() : std::string());
    }
    return out;
}

std::string draft_time(std::chrono::system_clock::time_point moment) {
    return format_result_date(moment);
}

namespace {

// Fills three parameters in a row, numbered from 1 as SQLite does, so the SQL must name class,
// dictation and name in that order.
void bind_key(SQLite::Statement& statement, int first, const DraftKey& key) {
    statement.bind(first, key.cls);
    statement.bind(first + 1, key.dictation);
    statement.bind(first + 2, key.name);
}

// REPLACE relies on the table's primary key (class, dictation, name). The whole row is replaced,
// so saving a draft without cleared_at also lifts an earlier erased mark.
void write_draft(SQLite::Database& db, const Draft& draft) {
    SQLite::Statement insert(db, "INSERT OR REPLACE INTO drafts (class, dictation, name, text, updated_at, cleared_at) "
                                 "VALUES (?, ?, ?, ?, ?, ?)");
    bind_key(insert, 1, draft.key);
    insert.bind(4, draft.text);
    insert.bind(5, draft.updated_at);
    if (draft.cleared_at) {
        insert.bind(6, *draft.cleared_at);
    } else {
        insert.bind(6); // NULL
    }
    insert.exec();
}

void erase_draft(SQLite::Database& db, const DraftKey& key) {
    SQLite::Statement erase(db, "DELETE FROM drafts WHERE class = ? AND dictation = ? AND name = ?");
    bind_key(erase, 1, key);
    erase.exec();
}

// Reads by position, from 0, so the order here must match DRAFT_COLUMNS.
Draft read_row(SQLite::Statement& row) {
    Draft draft;
    draft.key = {row.getColumn(0).getString(), row.getColumn(1).getString(), row.getColumn(2).getString()};
    draft.text = row.getColumn(3).getString();
    draft.updated_at = row.getColumn(4).getString();
    if (!row.getColumn(5).isNull()) {
        draft.cleared_at = row.getColumn(5).getString();
    }
    return draft;
}

constexpr const char* DRAFT_COLUMNS = "SELECT class, dictation, name, text, updated_at, cleared_at FROM drafts";

} // namespace

void save_draft(const DatabaseFile& database, const Draft& draft) {
    SQLite::Database db = open_database(database);
    write_draft(db, draft);
}

void delete_draft(const DatabaseFile& database, const DraftKey& key) {
    SQLite::Database db = open_database(database);
    erase_draft(db, key);
}

std::optional<Draft> find_draft(const DatabaseFile& database, const DraftKey& key) {
    SQLite::Database db = open_database(database);
    SQLite::Statement query(db, std::string(DRAFT_COLUMNS) + " WHERE class = ? AND dictation = ? AND name = ?");
    bind_key(query, 1, key);
    if (!query.executeStep()) {
        return std::nullopt;
    }
    return read_row(query);
}

std::vector<Draft> load_drafts(const DatabaseFile& database, std::chrono::system_clock::time_point now) {
    SQLite::Database db = open_database(database);
    // The date form sorts as text in time order (a whole second's "+" before a fraction's ".").
    SQLite::Statement purge(db, "DELETE FROM drafts WHERE cleared_at IS NOT NULL AND cleared_at < ?");
    // A draft erased exactly CLEARED_DRAFT_KEPT ago is still kept, as the comparison is strict.
    purge.bind(1, draft_time(now - CLEARED_DRAFT_KEPT));
    purge.exec();
    SQLite::Statement query(db, DRAFT_COLUMNS);
    std::vector<Draft> drafts;
    while (query.executeStep()) {
        drafts.push_back(read_row(query));
    }
    return drafts;
}

// Shared by the writer's owner and its thread, which may outlive the owner for its last try.
struct DraftWriter::State {
    DatabaseFile database;
    std::chrono::milliseconds retry_delay;
    // Guards the fields below that change; the database and the delay stay as constructed.
    std::mutex mutex;
    std::condition_variable changed;
    std::map<DraftKey, std::optional<Draft>> waiting; // nullopt: remove the draft
    // True while a batch has left `waiting` but is not yet on disk; without it flush() would
    // report success too early.
    bool writing = false;
    bool stopping = false;
    // Touched by the run() thread alone, which is why it may read it without the lock.
    bool failing = false; // the last write failed
    int failures = 0;

    State(DatabaseFile file, std::chrono::milliseconds delay) : database(std::move(file)), retry_delay(delay) {}

    void hand_over(DraftKey key, std::optional<Draft> change) {
        {
            std::lock_guard lock(mutex);
            // Replaces a change still waiting for this key: a save followed by a remove leaves
            // just the remove.
            waiting.insert_or_assign(std::move(key), std::move(change));
        }
        changed.notify_all();
    }

    // One transaction for the whole batch: a draft is written whole or not at all.
    void write(const std::map<DraftKey, std::optional<Draft>>& batch) const {
        SQLite::Database db = open_database(database);
        SQLite::Transaction tx(db);
        for (const auto& [key, change] : batch) {
            if (change) {
                write_draft(db, *change);
            } else {
                erase_draft(db, key);
            }
        }
        tx.commit();
    }

    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return stopping || !waiting.empty(); });
            if (waiting.empty()) {
                return; // stopping, nothing left
            }
            std::map<DraftKey, std::optional<Draft>> batch = std::move(waiting);
            // A moved-from map has no guaranteed content, so it is emptied before new changes go
            // in.
            waiting.clear();
            writing = true;
            // Released during the write, so hand_over() never waits for the disk.
            lock.unlock();
            bool written = true;
            try {
                write(batch);
            } catch (const std::exception& e) {
                written = false;
                // Once per run of failures: a database held for minutes is one line, not hundreds.
                if (!failing) {
                    std::cout << "[BROUILLON EN ATTENTE] " << e.what() << std::endl;
                }
            }
            lock.lock();
            writing = false;
            failing = !written;
            if (!written) {
                ++failures;
                // What came meanwhile is newer than the batch.
                for (auto& [key, change] : batch) {
                    // Adds only keys that are absent: if "le ch" failed and "le chat" came
                    // meanwhile, "le chat" stays. The batch returns under the same lock that
                    // lowers `writing`, so flush() cannot see a moment when nothing seems pending.
                    waiting.try_emplace(key, std::move(change));
                }
            }
            // Wakes flush(), which waits on the same condition variable.
            changed.notify_all();
            if (!written) {
                if (stopping) {
                    return;
                }
                // Only stopping cuts the delay short; new changes wait it out and join the next
                // batch.
                changed.wait_for(lock, retry_delay, [this] { return stopping; });
            }
        }
    }
};

DraftWriter::DraftWriter(DatabaseFile database, std::chrono::milliseconds retry_delay)
    : state_(std::make_shared<State>(std::move(database), retry_delay)) {
    // The thread holds its own shared_ptr to the State, which therefore outlives the DraftWriter
    // if a last write is still running.
    thread_ = WorkerHandle::start([state = state_](const std::atomic<bool>&) { state->run(); });
}

DraftWriter::~DraftWriter() {
    {
        std::lock_guard lock(state_->mutex);
        // Set under the mutex, so run() cannot miss it between testing its condition and going to
        // sleep.
        state_->stopping = true;
    }
    state_->changed.notify_all();
}

void DraftWriter::save(Draft draft) {
    // The key is copied first because the draft is moved in the next call.
    DraftKey key = draft.key;
    state_->hand_over(std::move(key), std::move(draft));
}

void DraftWriter::remove(DraftKey key) {
    state_->hand_over(std::move(key), std::nullopt);
}

bool DraftWriter::flush(std::chrono::milliseconds timeout) {
    std::unique_lock lock(state_->mutex);
    // Failed changes go back to waiting, so during a lasting failure this runs to the timeout and
    // returns false.
    return state_->changed.wait_for(lock, timeout, [this] { return state_->waiting.empty() && !state_->writing; });
}

int DraftWriter::failed_writes() const {
    std::lock_guard lock(state_->mutex);
    return state_->failures;
}

} // namespace velora
