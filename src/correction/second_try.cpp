/*
 * Rebuilds the pupil's typed text from a report's pieces, noting where the wrong words lie, and
 * decides whether another try is left.
 */
#include "correction/second_try.h"

#include "store/results_store.h"

namespace velora {

OwnText own_text_to_correct(const CorrectionReport& report) {
    OwnText own;
    for (const TextPiece& piece : report.pieces) {
        if (piece.tag == CorrectionTag::missing) {
            continue; // the pupil finds what they left out by themselves
        }
        const std::size_t begin = own.text.size();
        own.text += piece.text;
        if (piece.tag == CorrectionTag::mistake || piece.tag == CorrectionTag::extra) {
            // The end is exclusive: a 4-byte piece after 5 bytes of text gives {5, 9}.
            own.wrong.push_back({begin, own.text.size()});
        }
    }
    return own;
}

bool leaves_another_try(const CorrectionReport& report, std::int64_t attempt) {
    return attempt < MAX_RESULT_ATTEMPTS && report.refusal.empty() && !report.errors.empty();
}

} // namespace velora
