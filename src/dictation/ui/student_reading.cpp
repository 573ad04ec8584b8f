// The student tab's reading buttons: Start, Listen, Stop and the sentences heard again after the
// end, each a reading of its ReadingSession, whose reports show in the reading controls.
#include "dictation/ui/phrase_group_bar.h"
#include "dictation/ui/reading_controls.h"
#include "dictation/ui/reading_session.h"
#include "dictation/ui/student_tab.h"
#include "text/utf8.h"

#include <QLabel>
#include <QLineEdit>

namespace velora {

const std::shared_ptr<StopToken>& StudentTab::reading_token() const {
    return readings_->token();
}

const WorkerHandle& StudentTab::reading_worker() const {
    return readings_->worker();
}

void StudentTab::install_readings() {
    readings_ = new ReadingSession(shared_context(), this);
    reading_controls_->set_focus_home([this] { focus_for_typing(); });
    reading_controls_->install_shortcuts(this, stop_btn_, [this] {
        // Also a sentence heard again after the end, which runs without the Stop button.
        if (is_running_ || readings_->worker().alive()) {
            stop_dictation();
        }
    });
    connect(readings_, &ReadingSession::status_changed, this, &TabPage::status_changed);
    connect(readings_, &ReadingSession::position_changed, reading_controls_, &ReadingControls::show_position);
    connect(readings_, &ReadingSession::audio_failed, reading_controls_, &ReadingControls::show_audio_failure);
    connect(readings_, &ReadingSession::dictation_completed, reading_controls_, &ReadingControls::run_completed);
    connect(readings_, &ReadingSession::finished, this, [this] {
        is_running_ = false;
        reading_controls_->reading_finished();
        update_controls();
    });
}

void StudentTab::stop_reading_for_new_text() {
    readings_->drop(); // what the old reading still posts is about the old text
    is_running_ = false;
    reading_controls_->clear();
    group_bar_->clear();
}

void StudentTab::start_reading(ReadingKind kind, std::shared_ptr<ReadingCommands> commands, int extra,
                               std::optional<ReadingPosition> from, int group) {
    prepare_correction_of_text(); // already under way since the pick, unless the window was not shown
    readings_->start(kind, current_class_.value_or(std::string()), current_dictation_name_.value_or(std::string()),
                     sentences_, std::move(commands), extra, from, group);
}

bool StudentTab::can_resume() const {
    return !is_running_ && !shows_correction() && reading_controls_->resume_point().has_value();
}

void StudentTab::start_dictation() {
    if (!current_dictation_name_) {
        set_status(QStringLiteral("Veuillez sélectionner une dictée."), true);
        return;
    }
    if (trim_white_space(student_name_entry_->text().toStdString()).empty()) {
        set_status(QStringLiteral("Veuillez saisir votre prénom."), true);
        return;
    }
    if (can_resume()) {
        // The pupil's text stays: nothing to ask.
        const ReadingPosition from = *reading_controls_->resume_point();
        set_status(QStringLiteral("La dictée reprend à la phrase %1.").arg(from.sentence + 1));
        run_dictation(from);
        return;
    }
    if (!_confirm_clear_typed_text()) {
        return;
    }
    clear_for_typing();
    result_label_->clear();
    if (group_choice_->own_pace()) {
        start_own_pace();
        return;
    }
    group_bar_->clear();
    set_status(QStringLiteral("Démarrage : %1. Écoutez...").arg(QString::fromStdString(*current_dictation_name_)));
    run_dictation(std::nullopt);
}

void StudentTab::restart_dictation() {
    if (is_running_ || !_confirm_clear_typed_text()) {
        return;
    }
    reading_controls_->clear();
    clear_for_typing(); // asked once: Démarrer finds nothing more to erase
    start_dictation();
}

void StudentTab::run_dictation(std::optional<ReadingPosition> from) {
    readings_->new_token();
    is_running_ = true;
    auto commands = ReadingCommands::create(readings_->token());
    reading_controls_->run_started(commands, static_cast<int>(sentences_.size()));
    start_reading(ReadingKind::dictate, std::move(commands), -1, from);
    update_controls();
    focus_for_typing(); // not on a reading control, where a typed space would pause the run
}

void StudentTab::stop_dictation() {
    const bool had_focus = stop_btn_->hasFocus();
    readings_->stop();
    is_running_ = false;
    reading_controls_->reading_stopped();
    update_controls();
    if (had_focus) {
        focus_for_typing(); // rather than the next button, which the next space would press
    }
    set_status(QStringLiteral("Dictée arrêtée par l'utilisateur."));
}

void StudentTab::listen_full() {
    if (sentences_.empty()) {
        set_status(QStringLiteral("Aucune dictée disponible."), true);
        return;
    }
    readings_->new_token();
    is_running_ = true;
    reading_controls_->listening_started(static_cast<int>(sentences_.size()));
    update_controls();
    start_reading(ReadingKind::listen);
}

void StudentTab::start_extra_reading(int sentence) {
    if (is_running_ || sentence < 0 || sentence >= static_cast<int>(sentences_.size())) {
        return;
    }
    readings_->new_token();
    start_reading(ReadingKind::extra, nullptr, sentence);
}

} // namespace velora
