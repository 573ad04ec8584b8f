#pragma once

#include "correction/correction_report.h"
#include "store/results_store.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velora {

// The correction of a copy as the pupil saw it, kept with the result: the annotated pieces of
// their text and the lines above them. With the result's stored errors it gives the same view
// again, whatever voice, rules or marking scheme are in use when it is read.
std::string shown_correction_json(const CorrectionReport& report);

// The report a stored correction was shown as: its pieces and lines from `json`, its errors (in
// text order) and its counts from what the result stored. nullopt when `json` is not a stored
// correction (a hand-edited row), or its pieces point at errors that are not there.
std::optional<CorrectionReport> shown_correction_report(std::string_view json, const ResultRow& row,
                                                        const std::optional<std::string>& marking_scheme,
                                                        const std::vector<ResultError>& errors);

} // namespace velora
