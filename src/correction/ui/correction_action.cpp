#include "correction/ui/correction_action.h"

#include "base/french_errors.h"
#include "base/ui/qt_text.h"
#include "correction/comparison.h"
#include "correction/gap_correction.h"
#include "correction/result_recording.h"
#include "dictation/live_settings.h"
#include "store/results_sender.h"
#include "text/utf8.h"

#include <algorithm>
#include <iostream>
#include <system_error>

namespace velora {

CorrectionAction::CorrectionAction(std::shared_ptr<const SharedContext> context, QObject* parent)
    : QObject(parent), context_(std::move(context)) {}

void CorrectionAction::correct(const TypedCopy& copy) {
    const std::string student = trim_white_space(copy.student);
    if (copy.reference.empty() || student.empty()) {
        Q_EMIT status_changed(QStringLiteral("Sélectionnez une dictée et saisissez le prénom."), true);
        return;
    }
    if (!copy.gaps.empty()) {
        correct_gaps(copy, student);
        return;
    }
    // Trimmed, apostrophes made typographic: this is also the text stored with the result.
    const std::string student_text = prepare_student_text(copy.typed);
    if (student_text.empty()) {
        Q_EMIT status_changed(QStringLiteral("Veuillez entrer du texte avant de corriger."), true);
        return;
    }
    Q_EMIT accepted();
    // The scheme and the voice in use: homophones are words this voice says alike.
    CorrectionOptions options;
    options.marking_scheme = context_->live_settings->marking_scheme();
    options.lang_code = context_->live_settings->lang_code();
    options.cache_dir = context_->paths.cache_dir;
    const CorrectionReport report = correct_dictation(copy.reference, student_text, options);
    if (!report.refusal.empty()) {
        // Too long to correct: nothing stored, the pupil's text stays as typed.
        Q_EMIT status_changed(qs(report.refusal), true);
        Q_EMIT not_stored();
        return;
    }
    CorrectedCopy stored_copy{student, copy.cls, copy.dictation, student_text, copy.reference};
    stored_copy.mode = copy.mode;
    stored_copy.reviewed_words = copy.reviewed_words;
    stored_copy.voice = options.lang_code;
    const bool second = copy.attempt > 1 && copy.first_id;
    stored_copy.attempt = second ? std::min<std::int64_t>(copy.attempt, MAX_RESULT_ATTEMPTS) : 1;
    store(std::move(stored_copy), report, second ? copy.first_id : std::nullopt);
}

void CorrectionAction::prepare(const std::string& reference) {
    CorrectionOptions options;
    options.lang_code = context_->live_settings->lang_code();
    options.cache_dir = context_->paths.cache_dir;
    std::erase_if(preparations_, [](const ScopedWorker& w) { return !w.handle().alive(); });
    try {
        preparations_.emplace_back(WorkerHandle::start(
            [reference, options](const std::atomic<bool>&) { prepare_correction(reference, options); }));
    } catch (const std::system_error&) {
        // No thread: the first correction prepares them itself.
    }
}

void CorrectionAction::correct_gaps(const TypedCopy& copy, const std::string& student) {
    const GapDictation dictation{copy.reference, copy.gaps};
    const bool answered = std::any_of(copy.gap_answers.begin(), copy.gap_answers.end(),
                                      [](const std::string& a) { return !trim_white_space(a).empty(); });
    if (!answered) {
        Q_EMIT status_changed(QStringLiteral("Complète au moins un trou avant de corriger."), true);
        return;
    }
    Q_EMIT accepted();
    CorrectionOptions options;
    options.marking_scheme = context_->live_settings->marking_scheme();
    options.lang_code = context_->live_settings->lang_code();
    options.cache_dir = context_->paths.cache_dir;
    const GapCorrection corrected = velora::correct_gaps(dictation, copy.gap_answers, options);
    CorrectedCopy stored_copy{student, copy.cls, copy.dictation, filled_gap_text(dictation, copy.gap_answers),
                              copy.reference};
    stored_copy.mode = std::string(RESULT_MODE_GAPS);
    stored_copy.voice = options.lang_code;
    store(std::move(stored_copy), corrected.report);
}

void CorrectionAction::store(CorrectedCopy copy, const CorrectionReport& report, std::optional<long long> first_id) {
    // The count line of the correction's header, so that the two never give another number of words.
    Q_EMIT scored(QStringLiteral("Score : %1% | %2").arg(report.score).arg(qs(report.count_line)));
    Q_EMIT status_changed(QStringLiteral("Correction terminée. Score : %1%").arg(report.score), false);
    // The reference goes with the result, so the teacher sees this correction again whatever
    // becomes of the dictation file.
    long long id = 0;
    try {
        if (first_id) {
            // The link follows the result to the results server, where ids are the server's own.
            copy.first_uid = result_uid(context_->database, *first_id);
        }
        id = save_correction(context_->database, copy, report, context_->config.results.poste, context_->result_clock);
    } catch (const std::exception& e) {
        // Not stored, so not reported as done: the pupil's typing stays and the button lets them retry.
        std::cerr << "[ERREUR RÉSULTAT] " << e.what() << std::endl;
        Q_EMIT status_changed(QStringLiteral("Erreur : résultat non enregistré (%1)").arg(qs(french_failure(e))), true);
        Q_EMIT not_stored();
        return;
    }
    if (context_->results_sender) {
        context_->results_sender->result_saved();
    }
    Q_EMIT stored(report, id);
}

} // namespace velora
