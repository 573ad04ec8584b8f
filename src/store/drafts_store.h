#pragma once

#include "base/worker.h"
#include "store/database.h"

#include <chrono>
#include <compare>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velora {

// Whose typing a draft is: one row of the `drafts` table per class, dictation and first name.
struct DraftKey {
    std::string cls;       // the class folder name
    std::string dictation; // the dictation's shown name (its file name less ".txt")
    std::string name;      // the first name, trimmed

    auto operator<=>(const DraftKey&) const = default;
};

// The key of a typing, or nullopt when it has none: no dictation, or a first name of white space.
std::optional<DraftKey> draft_key(std::string cls, std::string dictation, std::string_view typed_name);

// The pupil's typing as last saved. A draft the pupil chose to erase ("Effacer le texte saisi ?")
// keeps its text with the moment it was erased, for CLEARED_DRAFT_KEPT: it is no longer brought
// back by itself, only on the pupil's Ctrl+Z.
struct Draft {
    DraftKey key;
    std::string text;
    std::string updated_at;                // UTC, the results' date form
    std::optional<std::string> cleared_at; // set once erased

    bool operator==(const Draft&) const = default;
};

inline constexpr std::chrono::hours CLEARED_DRAFT_KEPT{24 * 7};

// The answers of a dictation with gaps as a draft's text (a JSON array, one string per gap), ""
// when none has an answer; and back. A text that is not such an array gives no answers.
std::string gap_answers_draft(const std::vector<std::string>& answers);
std::vector<std::string> gap_answers_of_draft(const std::string& text);

// The time a draft is stamped with, in the results' date form.
std::string draft_time(std::chrono::system_clock::time_point moment);

// Stores the draft in place of the one with its key. Throws SQLite::Exception.
void save_draft(const DatabaseFile& database, const Draft& draft);
// Removes the draft with this key, when there is one. Throws SQLite::Exception.
void delete_draft(const DatabaseFile& database, const DraftKey& key);
// The draft with this key. Throws SQLite::Exception.
std::optional<Draft> find_draft(const DatabaseFile& database, const DraftKey& key);
// Removes the drafts erased before now less CLEARED_DRAFT_KEPT, then returns every draft left.
// Throws SQLite::Exception.
std::vector<Draft> load_drafts(const DatabaseFile& database, std::chrono::system_clock::time_point now);

// Writes drafts on a thread of its own, so typing never waits for the disk or for a database
// another program holds: save() and remove() only hand the change over. Changes waiting for the
// same key are merged (the latest wins); a write that fails (a locked database, a full disk) is
// tried again after `retry_delay`, the changes handed over meanwhile merged in.
class DraftWriter {
public:
    explicit DraftWriter(DatabaseFile database, std::chrono::milliseconds retry_delay = std::chrono::milliseconds(500));
    // Stops the thread after one last try of what waits; never waits for it.
    ~DraftWriter();
    DraftWriter(const DraftWriter&) = delete;
    DraftWriter& operator=(const DraftWriter&) = delete;

    void save(Draft draft);
    void remove(DraftKey key);
    // Waits until everything handed over is written, at most `timeout`; false when something
    // is still waiting then.
    bool flush(std::chrono::milliseconds timeout);
    // How many writes have failed so far (each is tried again).
    int failed_writes() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    WorkerHandle thread_;
};

} // namespace velora
