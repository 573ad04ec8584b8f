// The report module (velora-cli-report.so): the pupil's PDF report drawn by Qt GUI, opened only by
// `velora-cli report`, so that the other commands start without loading Qt.
#include "base/paths.h"
#include "teacher/pdf/student_report_pdf.h"

#include <QGuiApplication>

#include <string>

#define VELORA_REPORT_EXPORT extern "C" __attribute__((visibility("default")))

// Writes the report to the UTF-8 path `target`; false with `error` (French) when it could not.
VELORA_REPORT_EXPORT bool velora_cli_write_report(const velora::StudentReport& report, const char* target,
                                                  std::string& error) {
    // Qt draws the PDF's text with its fonts, which need an application object; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int argc = 1;
    char name[] = "velora-cli";
    char* argv[] = {name, nullptr};
    const QGuiApplication app(argc, argv);
    try {
        velora::write_student_report_pdf(report, velora::path_from_utf8(target));
    } catch (const velora::ReportWriteError& e) {
        error = e.what();
        return false;
    }
    return true;
}
