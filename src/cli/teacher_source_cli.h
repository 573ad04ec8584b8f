#pragma once

#include "cli/cli_common.h"
#include "teacher/results_source.h"

#include <exception>

namespace velora::cli {

// The teacher's results as the window reads them: the room's server when it answers, else this
// PC's file, with the notice and the reason on stderr when the server did not answer.
TeacherSource open_teacher_source_for(const Installation& inst, const DatabaseFile& database);

// A failure while reading the results, on stderr: the server's message and its diagnostic line,
// or the line for this PC's database. Returns the exit code.
int report_results_failure(const Installation& inst, const std::exception& e);

} // namespace velora::cli
