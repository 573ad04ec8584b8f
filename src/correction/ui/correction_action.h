#pragma once

#include "base/ui/shared_context.h"
#include "base/worker.h"
#include "correction/correction_report.h"
#include "dictation/gap_text.h"
#include "store/results_store.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velora {

struct CorrectedCopy;
class UiPoster;

// Makes ready what correcting a copy of `reference` with `options` reads, and gives it: run on a
// worker, never on the window's thread, since the first call of a process may load the dictionary
// (compiling its readings on a new PC) and start espeak-ng.
using CorrectionPreparation =
    std::function<LanguageData(const std::string& reference, const CorrectionOptions& options)>;

// The real one: prepare_correction (the dictionary's readings, the sounds of the dictation's
// words), then the French language data it made ready.
CorrectionPreparation french_correction_preparation();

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
    CorrectionAction(std::shared_ptr<const SharedContext> context, QObject* parent,
                     CorrectionPreparation preparation = french_correction_preparation());
    // Asks the preparations to stop and waits for them (the window's end abandons them, as every
    // worker).
    ~CorrectionAction() override;
    CorrectionAction(const CorrectionAction&) = delete;
    CorrectionAction& operator=(const CorrectionAction&) = delete;

    // Corrects `copy`: refused (with a status) without a dictation, a first name or a typing.
    // The window's thread never loads the language data: when the preparation of this dictation
    // with the voice in use has not ended yet, `accepted` comes at once and the rest (the score,
    // the stored result) when it ends, the correction then made with everything it reads, as
    // any other; meanwhile waiting() is true.
    void correct(const TypedCopy& copy);

    // Makes ready, on a worker, what correcting a copy of this dictation with the voice in use
    // reads, so that the first correction of a session does not wait for it. Returns at once;
    // once per dictation text and voice, however often it is asked.
    void prepare(const std::string& reference);

    // Whether what correcting a copy of `reference` with the voice in use reads is ready.
    bool prepared(const std::string& reference) const;

    // True while a copy waits for its preparation to end.
    bool waiting() const { return waiting_.has_value(); }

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
    // What correcting a copy of `reference` reads is ready (before a copy that waited for it is
    // corrected).
    void prepared_text(const std::string& reference);

private:
    // What was made ready for one dictation text with one voice.
    struct Prepared {
        std::string reference;
        std::string lang_code;
        ScopedWorker worker;
        std::optional<LanguageData> data; // once the worker has handed it over
    };
    // A complete copy, waiting for the preparation of its text and voice.
    struct WaitingCopy {
        TypedCopy copy;
        std::string student;
        std::string lang_code;
    };

    // The preparation of `reference` with `lang_code`, started now when there is none.
    Prepared& prepared_for(const std::string& reference, const std::string& lang_code);
    // From the worker, on the window's thread.
    void preparation_ended(const std::string& reference, const std::string& lang_code, LanguageData data);
    // The correction proper, of a complete copy, with what its preparation made ready.
    void run(const WaitingCopy& copy, const LanguageData& data);
    // The copy with gaps: only they are scored, and the result is of mode "trous".
    void correct_gaps(const WaitingCopy& copy, const LanguageData& data);
    // Shows the score of `report` and stores it for `copy`; then `stored`, or `not_stored`.
    void store(CorrectedCopy copy, const CorrectionReport& report, std::optional<long long> first_id = std::nullopt);

    std::shared_ptr<const SharedContext> context_;
    CorrectionPreparation preparation_;
    std::shared_ptr<UiPoster> poster_; // the window's, or this object's own without one
    bool own_poster_ = false;
    std::vector<std::unique_ptr<Prepared>> prepared_; // running or ended, one per text and voice
    std::optional<WaitingCopy> waiting_;
};

} // namespace velora
