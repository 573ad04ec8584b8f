#pragma once

#include "store/drafts_store.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>

class QTextEdit;

namespace velora {

// Keeps the pupil's typing in the drafts table, so that closing the window, a crash or a power
// cut loses nothing: saved at most a second after a change, and when asked (a pick, the close).
// Only the hand-over to the draft writer runs on the UI thread; the database is its thread's.
// It knows every draft of its root, read once at start, so finding one never waits for the disk.
// A draft is the pupil's whatever the case, accents and spaces of the first name typed ("chloe"
// finds Chloé's, as the teacher's pupil filter does), and stays under the name it was first saved as.
class DraftKeeper final : public QObject {
    Q_OBJECT

public:
    // How long after a change the typing is saved, at most.
    static constexpr std::chrono::milliseconds SAVE_DELAY{1000};

    // `key` tells whose typing the text area holds now, nullopt while no draft applies (no
    // dictation, no first name, the correction on view).
    DraftKeeper(const DatabaseFile& database, QTextEdit* area, std::function<std::optional<DraftKey>()> key,
                QObject* parent);

    // Where the typing is read from and put back into, in place of the text area (a dictation
    // with gaps keeps its answers as its draft's text). Empty functions: the text area again.
    struct Typing {
        std::function<std::string()> read;
        std::function<void(const std::string&)> write;
    };
    void set_typing(Typing typing) { typing_ = std::move(typing); }

    // The typing changed: it is saved within SAVE_DELAY.
    void typing_changed();
    // Hands the typing over now (a pick, the close). An emptied typing removes its draft.
    void save_now();
    // The pupil agreed to erase the typing: it is kept as an erased draft, for CLEARED_DRAFT_KEPT.
    void keep_erased();
    // An empty text area whose key has a draft gets its text back; true when it did.
    bool restore();
    // Ctrl+Z with nothing to undo in an empty text area: its erased draft comes back, once; true
    // when it did.
    bool restore_erased();
    // The typing was corrected and its result stored: its draft goes.
    void forget();
    // Waits, at most `timeout`, until everything handed over is written; false when not all is.
    bool flush(std::chrono::milliseconds timeout);

    // What the last save_now cost the UI thread.
    std::chrono::nanoseconds last_save_cost() const { return last_save_cost_; }

private:
    struct Known {
        DraftKey stored; // the key of its row, with the first name as first typed
        std::string text;
        bool erased = false;
        std::string updated_at;
    };
    // The draft known for `key`'s class, dictation and folded first name, if any.
    Known* find(const DraftKey& key);
    // The row `key`'s typing is written to: the known draft's, else its own.
    DraftKey row_of(const DraftKey& key);
    void put_back(const std::string& text);
    std::string typed() const;

    QTextEdit* area_;
    Typing typing_;
    std::function<std::optional<DraftKey>()> key_;
    DraftWriter writer_;
    // As handed over, so unchanged typing is not written again; by class, dictation and folded first name.
    std::map<DraftKey, Known> known_;
    QTimer save_timer_;
    std::chrono::nanoseconds last_save_cost_{0};
};

} // namespace velora
