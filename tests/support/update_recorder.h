/*
 * Takes the place of a user interface during an update: reports are appended to lists by kind and
 * refreshes are counted, for a test to read afterwards. Order is kept within a list, not between
 * lists. Nothing is locked, so reports and reads must not overlap across threads.
 */
#pragma once

#include "maintenance/update_observer.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace velora::test {

// Records what the content update and the extraction report, in order, on the calling thread.
class UpdateRecorder : public UpdateObserver {
public:
    struct Status {
        std::string text;
        StatusTone tone;
    };
    struct Box {
        BoxKind kind;
        std::string title;
        std::string text;
        bool waited; // shown with show_box (the worker waited for it) rather than post_box
    };

    void status(const std::string& text, StatusTone tone) override { statuses.push_back({text, tone}); }
    void show_box(BoxKind kind, const std::string& title, const std::string& text) override {
        boxes.push_back({kind, title, text, true});
    }
    void post_box(BoxKind kind, const std::string& title, const std::string& text) override {
        boxes.push_back({kind, title, text, false});
    }
    void refresh() override {
        // Counted before the throw, so a refresh that fails counts as well.
        ++refreshes;
        if (refresh_fails) {
            throw std::runtime_error("la fenêtre est fermée");
        }
    }
    void diagnostic(const std::string& line) override { lines.push_back(line); }
    void trace(const std::string& text) override { traces.push_back(text); }

    // Drops the tones but keeps the order and any repeated text.
    std::vector<std::string> status_texts() const {
        std::vector<std::string> texts;
        for (const Status& s : statuses) {
            texts.push_back(s.text);
        }
        return texts;
    }
    // Compares whole lines; a part of a line does not match.
    bool has_line(const std::string& line) const {
        for (const std::string& l : lines) {
            if (l == line) {
                return true;
            }
        }
        return false;
    }

    std::vector<Status> statuses;
    // Both kinds of box share this list, so their relative order can be checked.
    std::vector<Box> boxes;
    std::vector<std::string> lines;
    std::vector<std::string> traces;
    int refreshes = 0;
    // Once set, refresh() throws at each call until the flag is cleared.
    bool refresh_fails = false;
};

} // namespace velora::test
