#pragma once

#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace velora {

struct SaveFileRequest {
    QString default_suffix;     // without the dot, e.g. "csv"
    QString filter;             // e.g. "CSV (*.csv)"; several are separated by ";;"
    QString proposed_path = {}; // the folder and file name offered first; empty: none
};

// A chosen file, and which of the request's filters was chosen with it (0 for the first).
struct SaveFileChoice {
    QString path;
    int filter_index = 0;
};

struct OpenFileRequest {
    QString title;
    QString filter; // e.g. "Audio (*.wav *.mp3 *.ogg)"; several are separated by ";;"
};

// Every message box, question box, file dialog and text question of the program goes through this, so
// tests install a fake that records each box and answers from a script.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void show_error(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void show_warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void show_info(QWidget* parent, const QString& title, const QString& text) = 0;
    // A yes/no question; true for yes.
    virtual bool ask_yes_no(QWidget* parent, const QString& title, const QString& text) = 0;
    // The chosen path, or nullopt when the user cancels. Replacing a file asks first.
    virtual std::optional<QString> ask_save_file(QWidget* parent, const SaveFileRequest& request) = 0;
    // The same, telling which of several filters was chosen (a choice made in the dialog).
    virtual std::optional<SaveFileChoice> ask_save_file_choice(QWidget* parent, const SaveFileRequest& request) {
        const std::optional<QString> path = ask_save_file(parent, request);
        return path ? std::optional<SaveFileChoice>(SaveFileChoice{*path, 0}) : std::nullopt;
    }
    // An existing file to open, or nullopt when the user cancels (what a dialog that shows
    // nothing answers).
    virtual std::optional<QString> ask_open_file(QWidget* /*parent*/, const OpenFileRequest& /*request*/) {
        return std::nullopt;
    }
    // A line of text (`initial` offered), or nullopt when the user cancels.
    virtual std::optional<QString> ask_text(QWidget* /*parent*/, const QString& /*title*/, const QString& /*label*/,
                                            const QString& /*initial*/) {
        return std::nullopt;
    }
};

// QMessageBox and QFileDialog.
std::shared_ptr<Dialogs> make_widget_dialogs();

// For unattended runs (VELORA_HEADLESS_DIALOGS=1): each box becomes one line on stderr; questions
// are answered no and save dialogs cancelled, so nothing is ever changed without a person.
std::shared_ptr<Dialogs> make_console_dialogs();

} // namespace velora
