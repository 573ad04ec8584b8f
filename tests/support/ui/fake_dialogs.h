#pragma once

#include "base/ui/dialogs.h"

#include <QString>

#include <deque>
#include <optional>
#include <vector>

namespace velora::test {

// Records every box and answers questions and save dialogs from a script; never blocks.
class FakeDialogs final : public Dialogs {
public:
    struct Box {
        QString kind; // "error", "warning", "info", "question", "save", "open", "text"
        QString title;
        QString text;
    };

    void show_error(QWidget*, const QString& title, const QString& text) override {
        boxes.push_back({QStringLiteral("error"), title, text});
    }
    void show_warning(QWidget*, const QString& title, const QString& text) override {
        boxes.push_back({QStringLiteral("warning"), title, text});
    }
    void show_info(QWidget*, const QString& title, const QString& text) override {
        boxes.push_back({QStringLiteral("info"), title, text});
    }
    bool ask_yes_no(QWidget*, const QString& title, const QString& text) override {
        boxes.push_back({QStringLiteral("question"), title, text});
        if (yes_no_answers.empty()) {
            return false;
        }
        const bool answer = yes_no_answers.front();
        yes_no_answers.pop_front();
        return answer;
    }
    std::optional<QString> ask_save_file(QWidget*, const SaveFileRequest& request) override {
        boxes.push_back({QStringLiteral("save"), request.default_suffix, request.filter});
        last_save_request = request;
        if (save_answers.empty()) {
            return std::nullopt;
        }
        auto answer = save_answers.front();
        save_answers.pop_front();
        return answer;
    }

    std::optional<SaveFileChoice> ask_save_file_choice(QWidget* parent, const SaveFileRequest& request) override {
        const std::optional<QString> path = ask_save_file(parent, request);
        if (!path) {
            return std::nullopt;
        }
        const int index = filter_choices.empty() ? 0 : filter_choices.front();
        if (!filter_choices.empty()) {
            filter_choices.pop_front();
        }
        return SaveFileChoice{*path, index};
    }

    std::optional<QString> ask_open_file(QWidget*, const OpenFileRequest& request) override {
        boxes.push_back({QStringLiteral("open"), request.title, request.filter});
        return next(open_answers);
    }
    std::optional<QString> ask_text(QWidget*, const QString& title, const QString& label, const QString&) override {
        boxes.push_back({QStringLiteral("text"), title, label});
        return next(text_answers);
    }

    std::vector<Box> boxes;
    std::deque<bool> yes_no_answers;                 // answers for ask_yes_no, in order; no when empty
    std::deque<std::optional<QString>> save_answers; // answers for ask_save_file; cancel when empty
    std::deque<int> filter_choices;                  // the filter chosen with each answer; the first when empty
    std::optional<SaveFileRequest> last_save_request;
    std::deque<std::optional<QString>> open_answers; // answers for ask_open_file; cancel when empty
    std::deque<std::optional<QString>> text_answers; // answers for ask_text; cancel when empty

private:
    static std::optional<QString> next(std::deque<std::optional<QString>>& answers) {
        if (answers.empty()) {
            return std::nullopt;
        }
        std::optional<QString> answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

} // namespace velora::test
