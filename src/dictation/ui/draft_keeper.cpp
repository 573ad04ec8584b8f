#include "dictation/ui/draft_keeper.h"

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

} // namespace

DraftKeeper::DraftKeeper(const DatabaseFile& database, QTextEdit* area, std::function<std::optional<DraftKey>()> key,
                         QObject* parent)
    : QObject(parent), area_(area), key_(std::move(key)), writer_(database) {
    save_timer_.setSingleShot(true);
    save_timer_.setInterval(SAVE_DELAY);
    connect(&save_timer_, &QTimer::timeout, this, [this] { save_now(); });
    try {
        for (Draft& draft : load_drafts(database, std::chrono::system_clock::now())) {
            known_.insert_or_assign(std::move(draft.key), Known{std::move(draft.text), draft.cleared_at.has_value()});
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

void DraftKeeper::save_now() {
    save_timer_.stop();
    const std::optional<DraftKey> key = key_();
    if (!key) {
        return;
    }
    QElapsedTimer cost;
    cost.start();
    std::string text = area_->toPlainText().toStdString();
    const auto known = known_.find(*key);
    if (blank(text)) {
        // Emptied by the pupil: no draft. An erased draft stays for Ctrl+Z.
        if (known != known_.end() && !known->second.erased) {
            known_.erase(known);
            writer_.remove(*key);
        }
    } else if (known == known_.end() || known->second.erased || known->second.text != text) {
        known_.insert_or_assign(*key, Known{text, false});
        writer_.save(Draft{*key, std::move(text), draft_time(std::chrono::system_clock::now()), std::nullopt});
    }
    last_save_cost_ = std::chrono::nanoseconds(cost.nsecsElapsed());
}

void DraftKeeper::keep_erased() {
    save_timer_.stop();
    const std::optional<DraftKey> key = key_();
    if (!key) {
        return;
    }
    std::string text = area_->toPlainText().toStdString();
    if (blank(text)) {
        return;
    }
    known_.insert_or_assign(*key, Known{text, true});
    const std::string now = draft_time(std::chrono::system_clock::now());
    writer_.save(Draft{*key, std::move(text), now, now});
}

void DraftKeeper::put_back(const std::string& text) {
    area_->setPlainText(QString::fromStdString(text));
    QTextCursor end = area_->textCursor();
    end.movePosition(QTextCursor::End);
    area_->setTextCursor(end);
}

bool DraftKeeper::restore() {
    const std::optional<DraftKey> key = key_();
    if (!key || !blank(area_->toPlainText().toStdString())) {
        return false;
    }
    const auto known = known_.find(*key);
    if (known == known_.end() || known->second.erased) {
        return false;
    }
    put_back(known->second.text);
    return true;
}

bool DraftKeeper::restore_erased() {
    const std::optional<DraftKey> key = key_();
    if (!key || !blank(area_->toPlainText().toStdString())) {
        return false;
    }
    const auto known = known_.find(*key);
    if (known == known_.end() || !known->second.erased) {
        return false;
    }
    known->second.erased = false;
    put_back(known->second.text);
    writer_.save(Draft{*key, known->second.text, draft_time(std::chrono::system_clock::now()), std::nullopt});
    return true;
}

void DraftKeeper::forget() {
    save_timer_.stop();
    if (const std::optional<DraftKey> key = key_()) {
        known_.erase(*key);
        writer_.remove(*key);
    }
}

bool DraftKeeper::flush(std::chrono::milliseconds timeout) {
    return writer_.flush(timeout);
}

} // namespace velora
