// The correction button of the student tab: the pupil's typing against the dictation, the score
// and the correction view, and one stored result.
#include "base/french_errors.h"
#include "base/ui/qt_text.h"
#include "correction/comparison.h"
#include "correction/correction_report.h"
#include "correction/result_recording.h"
#include "correction/ui/correction_view.h"
#include "dictation/catalogue.h"
#include "dictation/live_settings.h"
#include "dictation/ui/dictation_text_area.h"
#include "dictation/ui/draft_keeper.h"
#include "dictation/ui/student_tab.h"
#include "store/results_sender.h"
#include "text/utf8.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include <iostream>

namespace velora {

namespace {

// The stored dictation name: the file name less its final ".txt".
std::string shown_dictation_name(const std::optional<std::string>& file_name) {
    return file_name ? strip_extension(*file_name, DICTATION_EXTENSION) : std::string();
}

} // namespace

void StudentTab::correct_student_dictation() {
    correct_button_->setEnabled(false);
    const std::string student = trim_white_space(student_name_entry_->text().toStdString());
    if (current_text_.empty() || student.empty()) {
        set_status(QStringLiteral("Sélectionnez une dictée et saisissez le prénom."), true);
        return;
    }
    // Trimmed, apostrophes made typographic: this is also the text stored with the result.
    const std::string student_text = prepare_student_text(dictation_text_entry_->toPlainText().toStdString());
    if (student_text.empty()) {
        set_status(QStringLiteral("Veuillez entrer du texte avant de corriger."), true);
        return;
    }
    if (is_running_) {
        stop_dictation();
        set_status(QStringLiteral("Dictée arrêtée pour correction."));
    }
    // The scheme and the voice in use: homophones are words this voice says alike.
    CorrectionOptions options;
    options.bareme = context().live_settings->bareme();
    options.lang_code = context().live_settings->lang_code();
    const CorrectionReport report = correct_dictation(current_text_, student_text, options);
    const ComparisonResult& results = report.comparison;
    result_label_->setText(QStringLiteral("Score : %1% | Erreurs : %2/%3 mots")
                               .arg(report.score)
                               .arg(results.mistakes)
                               .arg(results.total_words));
    set_status(QStringLiteral("Correction terminée. Score : %1%").arg(report.score));
    // The reference goes with the result, so the teacher sees this correction again whatever
    // becomes of the dictation file.
    try {
        save_correction(context().database,
                        {student, current_class_.value_or(std::string()), shown_dictation_name(current_dictation_name_),
                         student_text, current_text_},
                        report, context().config.results.poste, context().result_clock);
    } catch (const std::exception& e) {
        // Not stored, so not reported as done: the pupil's typing stays and the button lets them retry.
        std::cerr << "[ERREUR RÉSULTAT] " << e.what() << std::endl;
        set_status(QStringLiteral("Erreur : résultat non enregistré (%1)").arg(qs(french_failure(e))), true);
        correct_button_->setEnabled(true);
        return;
    }
    if (context().results_sender) {
        context().results_sender->result_saved();
    }
    drafts_->forget(); // corrected and stored: nothing left to bring back
    CorrectionView& view = correction_view();
    view.show_report(report, current_text_);
    writing_stack_->setCurrentWidget(&view);
    // Also after a reading was stopped above: one correction per typing.
    correct_button_->setEnabled(false);
}

} // namespace velora
