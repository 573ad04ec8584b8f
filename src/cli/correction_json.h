#pragma once

#include "correction/correction_report.h"

#include <nlohmann/json.hpp>

#include <string>

namespace velora::cli {

// Weights are whole or halves: 1 and 0.5, never 1.0.
nlohmann::ordered_json points_json(double points);

// The counted errors of a correction, in text order: [{"category", "ref", "typed", "points"}, ...].
nlohmann::ordered_json errors_json(const CorrectionReport& report);

// A text file of a pupil's typing as the correction takes it: a byte-order mark that an editor
// put at its start removed, then prepare_student_text. Throws TextFileError.
std::string read_student_text_file(const std::string& file);

} // namespace velora::cli
