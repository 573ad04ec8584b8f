#include "correction/ui/correction_action.h"

#include "base/french_errors.h"
#include "base/ui/qt_text.h"
#include "correction/comparison.h"
#include "correction/result_recording.h"
#include "dictation/live_settings.h"
#include "store/results_sender.h"
#include "text/utf8.h"

#include <iostream>

namespace velora {

CorrectionAction::CorrectionAction(std::shared_ptr<const SharedContext> context, QObject* parent)
    : QObject(parent), context_(std::move(context)) {}

void CorrectionAction::correct(const TypedCopy& copy) {
    const std::string student = trim_white_space(copy.student);
    if (copy.reference.empty() || student.empty()) {
        Q_EMIT status_changed(QStringLiteral("Sélectionnez une dictée et saisissez le prénom."), true);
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
    options.bareme = context_->live_settings->bareme();
    options.lang_code = context_->live_settings->lang_code();
    const CorrectionReport report = correct_dictation(copy.reference, student_text, options);
    if (!report.refusal.empty()) {
        // Too long to correct: nothing stored, the pupil's text stays as typed.
        Q_EMIT status_changed(qs(report.refusal), true);
        Q_EMIT not_stored();
        return;
    }
    const ComparisonResult& results = report.comparison;
    Q_EMIT scored(QStringLiteral("Score : %1% | Erreurs : %2/%3 mots")
                      .arg(report.score)
                      .arg(results.mistakes)
                      .arg(results.total_words));
    Q_EMIT status_changed(QStringLiteral("Correction terminée. Score : %1%").arg(report.score), false);
    // The reference goes with the result, so the teacher sees this correction again whatever
    // becomes of the dictation file.
    try {
        save_correction(context_->database, {student, copy.cls, copy.dictation, student_text, copy.reference}, report,
                        context_->config.results.poste, context_->result_clock);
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
    Q_EMIT stored(report);
}

} // namespace velora
