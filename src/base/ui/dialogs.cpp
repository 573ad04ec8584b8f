/*
 * Provides two implementations of the Dialogs interface, handed out by the factories at the end.
 * One opens modal Qt windows and waits for the user; the other writes each request to stderr and
 * answers at once with a refusal, so a caller runs without anybody at the screen. In both, an
 * empty optional means that nothing was chosen.
 */
#include "base/ui/dialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

#include <algorithm>
#include <cstdio>

namespace velora {

namespace {

// Texts carry file names and library messages, never markup: every box shows plain text.
QMessageBox::StandardButton run_box(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                                    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button) {
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(default_button);
    // exec blocks until the box closes and returns the button's value. Escape counts as No in a
    // Yes/No box, and as Ok when that is the only button.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

class WidgetDialogs final : public Dialogs {
public:
    void show_error(QWidget* parent, const QString& title, const QString& text) override {
        run_box(parent, QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::Ok);
    }
    void show_warning(QWidget* parent, const QString& title, const QString& text) override {
        run_box(parent, QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok);
    }
    void show_info(QWidget* parent, const QString& title, const QString& text) override {
        run_box(parent, QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::Ok);
    }
    bool ask_yes_no(QWidget* parent, const QString& title, const QString& text) override {
        // No is the default: a stray Enter never erases a pupil's typing or starts a long run.
        return run_box(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                       QMessageBox::No) == QMessageBox::Yes;
    }
    std::optional<QString> ask_save_file(QWidget* parent, const SaveFileRequest& request) override {
        // One dialog serves both save questions; here the chosen filter's index is simply dropped.
        const std::optional<SaveFileChoice> choice = ask_save_file_choice(parent, request);
        return choice ? std::optional<QString>(choice->path) : std::nullopt;
    }
    std::optional<SaveFileChoice> ask_save_file_choice(QWidget* parent, const SaveFileRequest& request) override {
        QFileDialog dialog(parent);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Added by Qt when the typed name has no extension.
        dialog.setDefaultSuffix(request.default_suffix);
        // Kept as a list because the position of the chosen filter in it is part of the answer.
        const QStringList filters = request.filter.split(QStringLiteral(";;"));
        dialog.setNameFilters(filters);
        // Qt asks before an existing file is replaced, so an accepted path may name a file that
        // already exists.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
        if (!request.proposed_path.isEmpty()) {
            dialog.selectFile(request.proposed_path);
        }
        // Cancelling ends here; the test for an empty selection keeps constFirst below from
        // reading an empty list.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return std::nullopt;
        }
        // With filters "A (*.a);;B (*.b)", choosing the second gives index 1. indexOf gives -1 for
        // a filter that is not in the list, which max turns into 0, the first one.
        return SaveFileChoice{dialog.selectedFiles().constFirst(),
                              std::max(0, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())))};
    }
    std::optional<QString> ask_open_file(QWidget* parent, const OpenFileRequest& request) override {
        QFileDialog dialog(parent, request.title);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // ExistingFile accepts a single file that is already there, so a mistyped name cannot be
        // returned.
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters(request.filter.split(QStringLiteral(";;")));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return std::nullopt;
        }
        return dialog.selectedFiles().constFirst();
    }
    std::optional<QString> ask_text(QWidget* parent, const QString& title, const QString& label,
                                    const QString& initial) override {
        QInputDialog dialog(parent);
        dialog.setWindowTitle(title);
        dialog.setLabelText(label);
        dialog.setTextValue(initial);
        dialog.setOkButtonText(QStringLiteral("Valider"));
        dialog.setCancelButtonText(QStringLiteral("Annuler"));
        if (dialog.exec() != QDialog::Accepted) {
            return std::nullopt;
        }
        // Accepting an empty field returns an empty string, which differs from the nullopt of a
        // cancelled dialog.
        return dialog.textValue();
    }
};

// Stands in for the windows when nobody can answer: parents are ignored and no call waits. Each
// request leaves a line on stderr, such as "[BOX error] title: text".
class ConsoleDialogs final : public Dialogs {
public:
    void show_error(QWidget*, const QString& title, const QString& text) override { print("error", title, text); }
    void show_warning(QWidget*, const QString& title, const QString& text) override { print("warning", title, text); }
    void show_info(QWidget*, const QString& title, const QString& text) override { print("info", title, text); }
    bool ask_yes_no(QWidget*, const QString& title, const QString& text) override {
        print("question", title, text);
        // The same answer as the default button of the window version, so an unattended run never
        // confirms anything.
        return false;
    }
    std::optional<QString> ask_save_file(QWidget*, const SaveFileRequest& request) override {
        print("save", QStringLiteral("Enregistrer"), request.filter);
        return std::nullopt;
    }
    std::optional<QString> ask_open_file(QWidget*, const OpenFileRequest& request) override {
        print("open", request.title, request.filter);
        return std::nullopt;
    }
    std::optional<QString> ask_text(QWidget*, const QString& title, const QString& label, const QString&) override {
        print("text", title, label);
        return std::nullopt;
    }

private:
    static void print(const char* kind, const QString& title, const QString& text) {
        // The toUtf8 temporaries live until the end of this statement, so the pointers stay valid
        // throughout the call.
        std::fprintf(stderr, "[BOX %s] %s: %s\n", kind, title.toUtf8().constData(), text.toUtf8().constData());
        // Flushed at once, so the line is not lost if the process ends abruptly afterwards.
        std::fflush(stderr);
    }
};

} // namespace

std::shared_ptr<Dialogs> make_widget_dialogs() {
    return std::make_shared<WidgetDialogs>();
}

std::shared_ptr<Dialogs> make_console_dialogs() {
    return std::make_shared<ConsoleDialogs>();
}

} // namespace velora
