#pragma once

#include "base/ui/shared_context.h"
#include "base/worker.h"
#include "correction/correction_report.h"
#include "dictation/gap_text.h"
#include "store/results_store.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velora {

struct CorrectedCopy;

// A pupil's copy as the student tab hands it to the correction.
struct TypedCopy {
    std::string student;   // the first name as typed
    std::string cls;       // the class, "" when none is chosen
    std::string dictation; // the dictation's name as the menu shows it (no ".txt"), "" when none
    std::string reference; // the dictation text as loaded, "" when none
    std::string typed;     // the text area's content
    // A dictation with gaps: where they are in `reference`, and the pupil's answers, one per gap.
    // Then only the gaps are scored, and `typed` is not read.
    std::vector<DictationGap> gaps = {};
    std::vector<std::string> gap_answers = {};
    // What the result is stored as (RESULT_MODE_...); a copy with gaps is always "trous".
    std::string mode = std::string(RESULT_MODE_DICTATION);
    // A review: the words it reviews, whose boxes move with its correction.
    std::vector<std::string> reviewed_words = {};
    // 2 for the pupil's own text corrected again after a first correction, stored as `first_id`.
    std::int64_t attempt = 1;
    std::optional<long long> first_id = std::nullopt;
};

// The correction button's work: the pupil's typing against the dictation, with the marking scheme
// and the voice in use, the score, and one stored result, which the results sender then sends.
// It owns no widget: what the tab shows comes back through its signals, in the order below.
class CorrectionAction final : public QObject {
    Q_OBJECT

public:
    CorrectionAction(std::shared_ptr<const SharedContext> context, QObject* parent);

    // Corrects `copy`: refused (with a status) without a dictation, a first name or a typing.
    void correct(const TypedCopy& copy);

    // Makes ready, on a worker, what correcting a copy of this dictation reads (the dictionary's
    // readings, the sounds of its words: prepare_correction), so that the first correction of a
    // session does not wait for them. Returns at once; this object's end waits for the workers
    // (the window's end abandons them, as every worker).
    void prepare(const std::string& reference);

Q_SIGNALS:
    // For the status line: `message` in the error colour when `is_error`.
    void status_changed(const QString& message, bool is_error);
    // The copy is complete and its correction begins: a reading under way stops now.
    void accepted();
    // The score line under the correction button, shown also when the result cannot be stored.
    void scored(const QString& score_line);
    // One result stored, under `id`: the correction of the copy, to show in place of the typing.
    void stored(const CorrectionReport& report, long long id);
    // The result could not be stored: the typing stays, and the pupil may ask again.
    void not_stored();

private:
    // The copy with gaps: only they are scored, and the result is of mode "trous".
    void correct_gaps(const TypedCopy& copy, const std::string& student);
    // Shows the score of `report` and stores it for `copy`; then `stored`, or `not_stored`.
    void store(CorrectedCopy copy, const CorrectionReport& report, std::optional<long long> first_id = std::nullopt);

    std::shared_ptr<const SharedContext> context_;
    std::vector<ScopedWorker> preparations_; // those still running, and some that ended
};

} // namespace velora
