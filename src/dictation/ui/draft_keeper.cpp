/*
 * Hands the pupil's typing to the draft writer and brings it back when asked. Changes start a
 * timer that ends in save_now, which asks key_ whose typing it is, compares the text with known_
 * and passes on only what differs. known_ mirrors the drafts under folded keys, and each entry
 * remembers the row it was stored under, so lookups ignore spelling while writes keep to one row.
 * Restoring reads known_ alone, and an erased draft stays there, flagged, until restore_erased,
 * new typing or forget deals with it.
 */
#include "dictation/ui/draft_keeper.h"

#include "text/search_key.h"
#include "text/utf8.h"

#include <QElapsedTimer>
#include <QTextCursor>
#include <QTextEdit>

#include <iostream>

namespace velora {

namespace {

bool blank(const std::string& text) {
    return trim_white_space(text).empty();
}

// The key drafts are matched on: the first name without its case, accents and surrounding spaces.
DraftKey folded(DraftKey key) {
    key.name = search_key(trim_white_space(key.name));
    return key;
}

} // namespace

DraftKeeper::DraftKeeper(const DatabaseFile& database, QTextEdit* area, std::function<std::optional<DraftKey>()> key,
                         QObject* parent)
    : QObject(parent), area_(area), key_(std::move(key)), writer_(database) {
    save_timer_.setSingleShot(true);
    save_timer_.setInterval(SAVE_DELAY);
    connect(&save_timer_, &QTimer::timeout, this, [this] { save_now(); });
    try {
        for (Draft& draft : load_drafts(database, std::chrono::system_clock::now())) {
            // Two spellings saved before names were folded: the latest typing is the pupil's.
            const auto [at, added] = known_.try_emplace(folded(draft.key));
            // When added is true, try_emplace has just put an empty Known there, which has to be
            // filled whatever its time says.
            if (added || at->second.updated_at < draft.updated_at) {
                at->second = Known{std::move(draft.key), std::move(draft.text), draft.cleared_at.has_value(),
                                   std::move(draft.updated_at)};
            }
        }
    } catch (const std::exception& e) {
        // The typing of this session is still kept; only earlier drafts cannot come back.
        std::cout << "[BROUILLONS ILLISIBLES] " << e.what() << std::endl;
    }
}

void DraftKeeper::typing_changed() {
    // Not pushed back by each key: a pupil typing without a pause is saved every SAVE_DELAY.
    if (!save_timer_.isActive()) {
        save_timer_.start();
    }
}

DraftKeeper::Known* DraftKeeper::find(const DraftKey& key) {
    const auto known = known_.find(folded(key));
    return known == known_.end() ? nullptr : &known->second;
}

// With a draft stored under "Chloé", typing as "chloe" still gives the "Chloé" row, so no second
// row appears for the same pupil.
DraftKey DraftKeeper::row_of(const DraftKey& key) {
    const Known* known = find(key);
    return known != nullptr ? known->stored : key;
}

void DraftKeeper::save_now() {
    save_timer_.stop();
    const std::optional<DraftKey> key = key_();
    if (!key) {
        return;
    }
    QElapsedTimer cost;
    cost.start();
    std::string text = typed();
    const Known* known = find(*key);
    // A copy, because the erase below destroys the entry that known points to while the writer
    // still needs the row's key.
    const DraftKey row = row_of(*key);
    if (blank(text)) {
        // Emptied by the pupil: no draft. An erased draft stays for Ctrl+Z.
        if (known != nullptr && !known->erased) {
            known_.erase(folded(*key));
            writer_.remove(row);
        }
    } else if (known == nullptr || known->erased || known->text != text) {
        // An erased draft typed again word for word is saved too: its row must lose its cleared
        // time.
        const std::string now = draft_time(std::chrono::system_clock::now());
        // known_ takes its copy of the text first; the next line moves the text away.
        known_.insert_or_assign(folded(*key), Known{row, text, false, now});
        writer_.save(Draft{row, std::move(text), now, std::nullopt});
    }
    last_save_cost_ = std::chrono::nanoseconds(cost.nsecsElapsed());
}

// Has to run while the typing is still in place: once the area is emptied, typed() is blank and
// nothing would be kept.
void DraftKeeper::keep_erased() {
    save_timer_.stop();
    const std::optional<DraftKey> key = key_();
    if (!key) {
        return;
    }
    std::string text = typed();
    if (blank(text)) {
        return;
    }
    const DraftKey row = row_of(*key);
    const std::string now = draft_time(std::chrono::system_clock::now());
    known_.insert_or_assign(folded(*key), Known{row, text, true, now});
    // The second time is cleared_at; its presence is what marks the draft as erased when drafts
    // are loaded at the next start.
    writer_.save(Draft{row, std::move(text), now, now});
}

std::string DraftKeeper::typed() const {
    return typing_.read ? typing_.read() : area_->toPlainText().toStdString();
}

void DraftKeeper::put_back(const std::string& text) {
    if (typing_.write) {
        typing_.write(text);
        return;
    }
    area_->setPlainText(QString::fromStdString(text));
    // setPlainText leaves the cursor at the start; at the end, the pupil types on where the text
    // stops.
    QTextCursor end = area_->textCursor();
    end.movePosition(QTextCursor::End);
    area_->setTextCursor(end);
}

bool DraftKeeper::restore() {
    const std::optional<DraftKey> key = key_();
    if (!key || !blank(typed())) {
        return false;
    }
    const Known* known = find(*key);
    if (known == nullptr || known->erased) {
        return false;
    }
    put_back(known->text);
    return true;
}

bool DraftKeeper::restore_erased() {
    const std::optional<DraftKey> key = key_();
    if (!key || !blank(typed())) {
        return false;
    }
    Known* known = find(*key);
    if (known == nullptr || !known->erased) {
        return false;
    }
    // With the flag down, a second call finds nothing to bring back, and a later save_now with the
    // same text writes nothing.
    known->erased = false;
    known->updated_at = draft_time(std::chrono::system_clock::now());
    put_back(known->text);
    writer_.save(Draft{known->stored, known->text, known->updated_at, std::nullopt});
    return true;
}

void DraftKeeper::forget() {
    save_timer_.stop();
    if (const std::optional<DraftKey> key = key_()) {
        // The row is looked up before the entry goes; afterwards row_of would fall back on the
        // name as typed now, which may be another spelling.
        writer_.remove(row_of(*key));
        known_.erase(folded(*key));
    }
}

// Covers only what was already handed over: typing still waiting on the timer needs save_now
// first.
bool DraftKeeper::flush(std::chrono::milliseconds timeout) {
    return writer_.flush(timeout);
}

} // namespace velora
