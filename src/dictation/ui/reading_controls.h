#pragma once

#include "dictation/reading_commands.h"
#include "dictation/runner.h"

#include <QFrame>

#include <functional>
#include <memory>
#include <optional>

class QGridLayout;
class QLabel;
class QPushButton;

namespace velora {

class LiveReadingSettings;

// The pupil's hold on a reading: where it stands ("Phrase 2 / 5 · lecture 1 / 3"), hearing a
// sentence again (the one heard, the one before, after the end or a stop the one after), a pause
// between two readings, and the failure message when the sound does not work. During a dictation
// run the buttons post their commands to the run; after its end, or once it was stopped part-way
// ("Arrêtée à la phrase 3 / 5"), they ask for one more reading, and a stopped run can go on.
class ReadingControls final : public QFrame {
    Q_OBJECT

public:
    ReadingControls(std::shared_ptr<const LiveReadingSettings> settings, QWidget* parent);

    // F5 repeat, F6 pause or resume and Échap `stop`, anywhere in `scope`; `stop_button` shows
    // its key in its tooltip.
    void install_shortcuts(QWidget* scope, QPushButton* stop_button, std::function<void()> stop);

    // Where the keyboard goes when a button that has it becomes unusable (a Tab user's space on
    // "Phrase précédente" at sentence 2), rather than to the next button, where a space would act.
    void set_focus_home(std::function<void()> focus_home) { focus_home_ = std::move(focus_home); }

    // A dictation run starts: its channel and its number of sentences.
    void run_started(std::shared_ptr<ReadingCommands> commands, int sentence_count);
    // A listening starts: the indicator follows it; the buttons stay off. A dictation stopped
    // part-way can still go on after it.
    void listening_started(int sentence_count);
    void show_position(const ReadingPosition& where);
    // The run read every sentence: any of them may be heard again.
    void run_completed();
    // A reading ended; after a completed run the sentences may still be heard again.
    void reading_finished();
    // Stopped by the pupil: a dictation stopped part-way may go on, its sentences read so far may be
    // heard again; a listening stopped leaves nothing to control.
    void reading_stopped();
    // Where a dictation stopped part-way would go on (the reading it stopped in), if there is one.
    std::optional<ReadingPosition> resume_point() const;
    // The stopped dictation will not go on (its typing was corrected): the indicator stays.
    void forget_stop();
    void show_audio_failure();
    // Another dictation is shown: nothing of the last reading stays.
    void clear();
    // The buttons as the state and the teacher's "Réécoute à la demande" allow now.
    void refresh();

    // On a short screen the four buttons take two rows (Répéter and Pause, then Précédente and
    // Suivante) instead of three, closer together; the default is the roomier three rows.
    void set_compact(bool compact);

    QString indicator_text() const;
    bool paused() const { return paused_; }

Q_SIGNALS:
    // After the end: the pupil asks to hear sentence `sentence` (from 0) once more.
    void extra_reading_requested(int sentence);
    void status_changed(const QString& text, bool is_error);

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum class Mode { idle, running, listening, ended, stopped };

    void ask(ReadingCommand command);
    // Back from a listening or a sentence heard again: stopped part-way, or idle.
    void settle();
    void toggle_pause();
    void show_indicator();
    void set_usable(QPushButton* button, bool usable);
    void place_buttons();

    std::shared_ptr<const LiveReadingSettings> settings_;
    std::function<void()> focus_home_;
    QLabel* indicator_ = nullptr;
    QLabel* failure_ = nullptr;
    QPushButton* repeat_btn_ = nullptr;
    QPushButton* previous_btn_ = nullptr;
    QPushButton* next_btn_ = nullptr;
    QPushButton* pause_btn_ = nullptr;
    QGridLayout* buttons_ = nullptr;
    bool compact_ = false;

    Mode mode_ = Mode::idle;
    std::shared_ptr<ReadingCommands> commands_;
    int count_ = 0;
    int heard_ = -1; // the sentence last heard, -1 before the first
    bool paused_ = false;
    ReadingPosition where_;
    bool has_position_ = false;
    std::optional<ReadingPosition> run_at_; // the run's own reading last heard (not one asked for)
    int furthest_ = -1;                     // the furthest sentence the run has read
    bool hearing_again_ = false;            // once stopped, a sentence asked for is being heard
    bool asked_ = false;                    // a sentence asked for during the run, not heard yet
};

} // namespace velora
