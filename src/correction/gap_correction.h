#pragma once

#include "correction/correction_report.h"
#include "dictation/gap_text.h"

#include <string>
#include <vector>

namespace velora {

// How the pupil filled one gap.
struct GapOutcome {
    std::string answer; // the right spelling
    std::string given;  // what the pupil wrote or chose, as compared; "" when left empty
    bool right = false;
    int error = -1; // into CorrectionReport::errors for a wrong answer
};

// The correction of a dictation with gaps: only the gaps count, one point each. A wrong answer
// is one error of the kind the word categoriser gives it (accent, accord, homophone, usage...),
// weighed by the marking scheme; an empty gap is a word left out. The report reads and stores like
// any correction: comparison.total_words and word_count are the gap count, comparison.mistakes
// the wrong answers, and its pieces are the whole text with each answer in its place (a wrong
// one as a mistake with the right spelling beside, an empty one as the missing word).
struct GapCorrection {
    CorrectionReport report;
    std::vector<GapOutcome> gaps; // in text order
};

GapCorrection correct_gaps(const GapDictation& dictation, const std::vector<std::string>& answers,
                           MarkingScheme marking_scheme, const LanguageData& data);

// The same with the dictionary and voice of `options`.
GapCorrection correct_gaps(const GapDictation& dictation, const std::vector<std::string>& answers,
                           const CorrectionOptions& options);

} // namespace velora
