#pragma once

#include "correction/correction_report.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velora {

// A stretch of a text, in UTF-8 bytes.
struct TextRange {
    std::size_t begin = 0;
    std::size_t end = 0;

    bool operator==(const TextRange&) const = default;
};

// The pupil's own text given back after a correction, to correct it themselves: the text as they
// typed it (every piece but the words left out) and where its wrong words are (mistakes and words
// added), to be underlined but not corrected.
struct OwnText {
    std::string text;
    std::vector<TextRange> wrong;
};
OwnText own_text_to_correct(const CorrectionReport& report);

// Whether the correction of try `attempt` leaves the pupil a try to correct their text: something
// was wrong, and it was not their last try.
bool leaves_another_try(const CorrectionReport& report, std::int64_t attempt);

} // namespace velora
