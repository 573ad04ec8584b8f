/*
 * Puts messages and questions to the user in one of two ways behind the same interface: modal Qt
 * boxes, or lines on stderr that wait for nobody. Both classes are local to this file and hold no
 * state, so the two factory functions at the end are the only way to get one. A console run
 * answers as a user who refuses: no to a question, no file to save.
 */
#include "app/ui/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

#include <cstdio>

namespace velora {

namespace {

class WidgetDialogs final : public Dialogs {
public:
    void show_error(QWidget* parent, const QString& title, const QString& text) override {
        QMessageBox::critical(parent, title, text);
    }
    void show_warning(QWidget* parent, const QString& title, const QString& text) override {
        QMessageBox::warning(parent, title, text);
    }
    void show_info(QWidget* parent, const QString& title, const QString& text) override {
        QMessageBox::information(parent, title, text);
    }
    bool ask_yes_no(QWidget* parent, const QString& title, const QString& text) override {
        // No is the default: a stray Enter never erases a pupil's typing or starts a long run.
        return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
               QMessageBox::Yes;
    }
    std::optional<QString> ask_save_file(QWidget* parent, const SaveFileRequest& request) override {
        QFileDialog dialog(parent);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Qt adds this to a name typed without an extension: with "csv", "notes" comes back as
        // "notes.csv".
        dialog.setDefaultSuffix(request.default_suffix);
        dialog.setNameFilter(request.filter);
        // The option is a negative, so false keeps Qt's own question before an existing file is
        // replaced.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
        // Cancelling and accepting without a name both give nullopt, so a returned path is one the
        // user chose.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return std::nullopt;
        }
        return dialog.selectedFiles().constFirst();
    }
};

class ConsoleDialogs final : public Dialogs {
public:
    void show_error(QWidget*, const QString& title, const QString& text) override { print("error", title, text); }
    void show_warning(QWidget*, const QString& title, const QString& text) override { print("warning", title, text); }
    void show_info(QWidget*, const QString& title, const QString& text) override { print("info", title, text); }
    bool ask_yes_no(QWidget*, const QString& title, const QString& text) override {
        print("question", title, text);
        // Matches the widget version's default button: unanswered, the action asked about is not
        // agreed to.
        return false;
    }
    std::optional<QString> ask_save_file(QWidget*, const SaveFileRequest& request) override {
        print("save", QStringLiteral("Enregistrer"), request.filter);
        return std::nullopt;
    }

private:
    static void print(const char* kind, const QString& title, const QString& text) {
        std::fprintf(stderr, "[BOX %s] %s: %s\n", kind, title.toUtf8().constData(), text.toUtf8().constData());
        // Pushes the line out at once, even where stderr has been given a buffer.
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
