#pragma once

#include "teacher/student_report.h"

#include <filesystem>
#include <stdexcept>
#include <string>

namespace velora {

// The report could not be written; what() says why, in French. Nothing is then left at the path.
class ReportWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The pages of one pupil's report ("Bilan"), A4, in black and grey so it reads printed in black
// and white: the name, classes and period; the scores over time as a line; the table of results;
// the error categories with their counts. Needs a QGuiApplication (fonts).
std::string student_report_pdf(const StudentReport& report);

// Writes pupil_report_pdf to `target` whole or not at all (a temporary file renamed over it).
// Throws ReportWriteError.
void write_student_report_pdf(const StudentReport& report, const std::filesystem::path& target);

} // namespace velora
