#pragma once

#include "base/ui/shared_context.h"
#include "store/result_query.h"

#include <QObject>
#include <QString>

#include <exception>
#include <memory>
#include <string>

class QWidget;

namespace velora {

class ResultsReader;
struct StudentReport;

// The teacher's files: the results as CSV, every stored error as CSV, a pupil's report ("Bilan")
// as PDF. Each asks for a file, reads through the panel's reader, writes the file whole or leaves
// it as it was, and tells the teacher in a dialog and on the status line.
class ResultExports final : public QObject {
    Q_OBJECT

public:
    // Dialogs open over `owner`'s window.
    ResultExports(std::shared_ptr<const SharedContext> context, ResultsReader* reader, QWidget* owner);

    // The rows `shown` gives (filtered, in the table's order) or every result, as the teacher
    // chooses in the dialog.
    void export_csv(const ResultQuery& shown);
    // Every stored error, one record per error.
    void export_error_details();
    // The report of the pupil of that name within `shown` (the table's filter, its pupil part
    // aside); "" tells the teacher how to choose one.
    void export_report(const std::string& student, const ResultFilter& shown);

Q_SIGNALS:
    void status_changed(const QString& message, bool is_error);

private:
    // Asks for a file and writes the report to it as PDF.
    void write_report(const StudentReport& report);
    void tell_export_failure(const std::exception& e);
    QWidget* window() const;

    std::shared_ptr<const SharedContext> context_;
    ResultsReader* reader_;
    QWidget* owner_;
};

} // namespace velora
