#pragma once

#include "dictation/reading_commands.h"
#include "dictation/runner.h"

#include <QFrame>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace velora {

class LiveReadingSettings;

// The pupil's hold on a reading: where it stands ("Phrase 2 / 5 · lecture 1 / 3"), hearing a
// sentence again (the one heard, the one before, after the end the one after), a pause between
// two readings, and the failure message when the sound does not work. During a dictation run
// the buttons post their commands to the run; after its end they ask for one more reading.
class ReadingControls final : public QFrame {
    Q_OBJECT

public:
    ReadingControls(std::shared_ptr<const LiveReadingSettings> settings, QWidget* parent);

    // F5 repeat, F6 pause or resume and Échap `stop`, anywhere in `scope`; `stop_button` shows
    // its key in its tooltip.
    void install_shortcuts(QWidget* scope, QPushButton* stop_button, std::function<void()> stop);

    // A dictation run starts: its channel and its number of sentences.
    void run_started(std::shared_ptr<ReadingCommands> commands, int sentence_count);
    // A listening starts: the indicator follows it; the buttons stay off.
    void listening_started(int sentence_count);
    void show_position(const ReadingPosition& where);
    // The run read every sentence: any of them may be heard again.
    void run_completed();
    // A reading ended; after a completed run the sentences may still be heard again.
    void reading_finished();
    // Stopped by the pupil or another pick: nothing more to control.
    void reading_stopped();
    void show_audio_failure();
    // Another dictation is shown: nothing of the last reading stays.
    void clear();
    // The buttons as the state and the teacher's "Réécoute à la demande" allow now.
    void refresh();

    QString indicator_text() const;
    bool paused() const { return paused_; }

Q_SIGNALS:
    // After the end: the pupil asks to hear sentence `sentence` (from 0) once more.
    void extra_reading_requested(int sentence);
    void status_changed(const QString& text, bool is_error);

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum class Mode { idle, running, listening, ended };

    void ask(ReadingCommand command);
    void toggle_pause();
    void show_indicator();

    std::shared_ptr<const LiveReadingSettings> settings_;
    QLabel* indicator_ = nullptr;
    QLabel* failure_ = nullptr;
    QPushButton* repeat_btn_ = nullptr;
    QPushButton* previous_btn_ = nullptr;
    QPushButton* next_btn_ = nullptr;
    QPushButton* pause_btn_ = nullptr;

    Mode mode_ = Mode::idle;
    std::shared_ptr<ReadingCommands> commands_;
    int count_ = 0;
    int heard_ = -1; // the sentence last heard, -1 before the first
    bool paused_ = false;
    ReadingPosition where_;
    bool has_position_ = false;
};

} // namespace velora
