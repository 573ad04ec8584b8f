#include "correction/result_recording.h"

#include "correction/rules_version.h"
#include "correction/shown_correction.h"

#include <stdexcept>

namespace velora {

long long save_correction(const DatabaseFile& database, const CorrectedCopy& copy, const CorrectionReport& report,
                          const std::string& poste, const ResultClock& clock) {
    if (!report.refusal.empty()) {
        throw std::invalid_argument(report.refusal); // no score to store
    }
    const ComparisonResult& counts = report.comparison;
    ResultMarking marking = result_marking(report);
    marking.mode = copy.mode;
    ResultProvenance& made = marking.provenance;
    if (!copy.voice.empty()) {
        made.voice = copy.voice;
    }
    made.rules_version = CORRECTION_RULES_VERSION;
    marking.attempt = copy.attempt;
    if (copy.attempt > 1 && !copy.first_uid.empty()) {
        made.first_uid = copy.first_uid;
    }
    made.shown_correction = shown_correction_json(report);
    return save_result(database, copy.student, copy.cls, copy.dictation, report.score, counts.total_words,
                       counts.mistakes, copy.student_text, clock, marking, poste,
                       copy.reference.empty() ? std::nullopt : std::optional<std::string>(copy.reference));
}

} // namespace velora
