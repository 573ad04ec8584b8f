/*
 * Writes the teacher's files: a pupil's report as PDF, the results as CSV and the recorded errors
 * as CSV. The report is read first and the save dialog comes after, so a pupil without results is
 * told so before any file is chosen. The two CSV exports ask for the file first, then read and
 * write in one go, inside the function given to the reader. Dialogs and status messages come from
 * the functions run afterwards, and a cancelled dialog ends the export without a message.
 */
#include "teacher/ui/result_exports.h"

#include "base/french_errors.h"
#include "base/paths.h"
#include "base/ui/dialogs.h"
#include "base/ui/qt_text.h"
#include "teacher/csv_export.h"
#include "teacher/pdf/student_report_pdf.h"
#include "teacher/result_dates.h"
#include "teacher/student_report.h"
#include "teacher/ui/results_reader.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QWidget>

#include <iostream>

namespace velora {

namespace {

using Channel = ResultsReader::Channel;

// Where every save dialog of the teacher's files opens: the documents folder when it exists,
// else the home folder; always an absolute path, so a save never lands beside the program.
QString documents_folder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The empty test matters: a QDir made from an empty path means the current working folder,
    // which would pass for the documents folder.
    if (!documents.isEmpty() && QDir(documents).exists()) {
        return QDir(documents).absolutePath();
    }
    return QDir::home().absolutePath();
}

QString proposed_file(const QString& name) {
    // QDir returns a name that is already absolute unchanged, so callers must pass a bare file
    // name for it to land in this folder.
    return QDir(documents_folder()).absoluteFilePath(name);
}

// The CSV dialog's two file types: what the table shows, or every result.
QString csv_export_filters() {
    // The order carries meaning: export_csv takes index 0, the first type, as "the rows shown". Qt
    // separates the types with ";;".
    return QStringLiteral("CSV – résultats affichés (*.csv);;CSV – tous les résultats (*.csv)");
}

} // namespace

// The owner is also the QObject parent, so this object is deleted with it and owner_ stays valid
// throughout.
ResultExports::ResultExports(std::shared_ptr<const SharedContext> context, ResultsReader* reader, QWidget* owner)
    : QObject(owner), context_(std::move(context)), reader_(reader), owner_(owner) {}

QWidget* ResultExports::window() const {
    // Looked up at each call, so a dialog opens over the window that holds the owner at that
    // moment.
    return owner_->window();
}

void ResultExports::export_report(const std::string& student, const ResultFilter& shown) {
    // There is no report without a pupil, so the teacher is told how to choose one and nothing is
    // read.
    if (student.empty()) {
        context_->dialogs->show_info(window(), QStringLiteral("Bilan PDF"),
                                     QStringLiteral("Sélectionnez un résultat de l’élève, ou tapez son prénom dans "
                                                    "le filtre « Élève »."));
        return;
    }
    if (reader_->is_server()) {
        Q_EMIT status_changed(QStringLiteral("Lecture des résultats de %1 pour le bilan…").arg(qs(student)), false);
    }
    reader_->read(
        Channel::report,
        [this, student, shown](const ResultsSource& source) {
            auto report =
                std::make_shared<const std::optional<StudentReport>>(build_student_report(source, student, shown));
            // The report travels in a shared pointer, and the dialogs wait for this second
            // function, which leaves the first one to reading alone.
            return [this, student, report] {
                if (!*report) {
                    context_->dialogs->show_info(window(), QStringLiteral("Bilan PDF"),
                                                 qs(no_results_for_student(student)));
                    return;
                }
                write_report(**report);
            };
        },
        [this](const std::exception& e) {
            std::cerr << "[ERREUR BILAN] " << e.what() << std::endl;
            context_->dialogs->show_error(window(), QStringLiteral("Erreur bilan"),
                                          QStringLiteral("Lecture des résultats impossible : ") +
                                              qs(french_failure(e)));
        },
        ResultsReader::AfterFallback::tell);
}

void ResultExports::write_report(const StudentReport& report) {
    // Characters that file names cannot hold on Windows become "_", and so does "/", which would
    // point to another folder: "Léa/Tom" gives "bilan_Léa_Tom_" followed by the day. Both values
    // go into a single arg call, so a "%2" inside a name is not taken for the place of the date.
    // The messages keep the name as it is.
    const QString proposed = proposed_file(
        QStringLiteral("bilan_%1_%2.pdf")
            .arg(qs(report.name).replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|]")), QStringLiteral("_")),
                 qs(local_today())));

    const std::optional<QString> chosen = context_->dialogs->ask_save_file(
        window(), SaveFileRequest{QStringLiteral("pdf"), QStringLiteral("PDF (*.pdf)"), proposed});
    if (!chosen) {
        return;
    }
    try {
        // The path goes through UTF-8, which toStdString produces and path_from_utf8 expects, so
        // accents in folder names survive.
        write_student_report_pdf(report, path_from_utf8(chosen->toStdString()));
    } catch (const ReportWriteError& e) {
        std::cerr << "[ERREUR BILAN] " << e.what() << std::endl;
        const QString why = QStringLiteral("Bilan PDF non enregistré : ") + qs(french_failure(e));
        context_->dialogs->show_error(window(), QStringLiteral("Erreur bilan"), why);
        Q_EMIT status_changed(why, true);
        return;
    }
    context_->dialogs->show_info(window(), QStringLiteral("Bilan PDF"), QStringLiteral("Bilan écrit : ") + *chosen);
    Q_EMIT status_changed(QStringLiteral("Bilan PDF de %1 enregistré.").arg(qs(report.name)), false);
}

void ResultExports::export_csv(const ResultQuery& shown) {
    // The teacher chooses in the dialog: the rows the table shows (filtered, in its order) or all.
    const std::optional<SaveFileChoice> chosen = context_->dialogs->ask_save_file_choice(
        window(), SaveFileRequest{QStringLiteral("csv"), csv_export_filters(),
                                  proposed_file(QStringLiteral("resultats_%1.csv").arg(qs(local_today())))});
    if (!chosen) {
        return;
    }
    // Any index other than 0 means every result.
    const bool shown_only = chosen->filter_index == 0;
    if (reader_->is_server()) {
        Q_EMIT status_changed(QStringLiteral("Export CSV en cours…"), false);
    }
    // Rows go from the query to the file one at a time; the file is whole or left as it was.
    reader_->read(
        Channel::results_csv,
        [this, shown_only, shown, path = chosen->path.toStdString()](const ResultsSource& source) {
            // Whole results, for the dictation text whose words the export counts.
            export_results_csv(path_from_utf8(path), [&](const std::function<void(const ResultDetail&)>& result) {
                // A default query has no filter, hence all the results. Capturing by reference is
                // right here because the source is used during the export call, not in the
                // function handed back.
                source.for_each_detail(shown_only ? shown : ResultQuery{}, result);
            });
            // Reached when the export has thrown nothing, so success is announced after the file
            // is written.
            return [this, path] {
                context_->dialogs->show_info(window(), QStringLiteral("Export"),
                                             QStringLiteral("Exporté: ") + qs(path));
                // The file's dates are in UTC, as scripts read them; the table shows local time.
                Q_EMIT status_changed(QStringLiteral("Export CSV réussi (heures en UTC)."), false);
            };
        },
        [this](const std::exception& e) { tell_export_failure(e); }, ResultsReader::AfterFallback::tell);
}

// Shared by both CSV exports, which read and write in the same step: the type of the exception
// tells which half failed. The cast is made on a pointer, so another type gives null instead of
// throwing.
void ResultExports::tell_export_failure(const std::exception& e) {
    std::cerr << "[ERREUR EXPORT] " << e.what() << std::endl;
    if (dynamic_cast<const CsvExportError*>(&e) != nullptr) {
        const QString why = QStringLiteral("Export CSV non enregistré : ") + qs(french_failure(e));
        context_->dialogs->show_error(window(), QStringLiteral("Erreur export"), why);
        Q_EMIT status_changed(why, true);
        return;
    }
    // The results could not be read: the chosen file is as it was, and the teacher is told why.
    context_->dialogs->show_error(window(), QStringLiteral("Erreur export"),
                                  QStringLiteral("Lecture des résultats impossible : ") + qs(french_failure(e)));
}

// Takes no query, unlike export_csv: the errors of all results are written, whatever the table
// shows.
void ResultExports::export_error_details() {
    const std::optional<QString> chosen = context_->dialogs->ask_save_file(
        window(), SaveFileRequest{QStringLiteral("csv"), QStringLiteral("CSV (*.csv)"),
                                  proposed_file(QStringLiteral("erreurs_%1.csv").arg(qs(local_today())))});
    // Asked before the read, so a cancelled dialog costs no request to the server.
    if (!chosen) {
        return;
    }
    if (reader_->is_server()) {
        Q_EMIT status_changed(QStringLiteral("Export du détail des erreurs en cours…"), false);
    }
    reader_->read(
        Channel::errors_csv,
        [this, path = chosen->toStdString()](const ResultsSource& source) {
            // The rows are passed on one by one as the source gives them, and the export returns
            // how many there were.
            const std::size_t count = export_error_details_csv(
                path_from_utf8(path),
                [&source](const std::function<void(const ResultErrorRow&)>& row) { source.for_each_error(row); });
            return [this, path, count] {
                context_->dialogs->show_info(window(), QStringLiteral("Export"),
                                             QStringLiteral("Exporté: ") + qs(path));
                // The plural starts at two, as French has it: "0 erreur", "1 erreur", "2 erreurs".
                Q_EMIT status_changed(QStringLiteral("Export du détail des erreurs réussi (%1 %2).")
                                          .arg(count)
                                          .arg(count >= 2 ? QStringLiteral("erreurs") : QStringLiteral("erreur")),
                                      false);
            };
        },
        [this](const std::exception& e) { tell_export_failure(e); }, ResultsReader::AfterFallback::tell);
}

} // namespace velora
