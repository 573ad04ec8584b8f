#pragma once

#include "dictation/teacher_voice.h"

#include <QFrame>

class QLabel;
class QProgressBar;
class QPushButton;

namespace velora {

// One sentence of the editor's preview: its text, what the voice will say, and the teacher's
// recording of it (enregistrée, à refaire, or none: synthèse), with the buttons to record it from
// the microphone, hear it, import a file for it and delete it.
class SentenceVoiceRow final : public QFrame {
    Q_OBJECT

public:
    SentenceVoiceRow(int number, const QString& sentence, const QString& spoken, VoiceState state, QWidget* parent);

    // While this sentence records: the record button stops, and the level meter shows.
    void set_recording(bool recording);
    // The microphone's level from 0 to 1, and the length recorded so far.
    void set_level(double level, double seconds);
    void set_playing(bool playing);
    // Another sentence records: nothing else starts meanwhile.
    void set_busy(bool busy);

Q_SIGNALS:
    void record_clicked();
    void play_clicked();
    void import_clicked();
    void delete_clicked();

private:
    void update_buttons();

    VoiceState state_;
    bool recording_ = false;
    bool busy_ = false;
    QLabel* state_label_ = nullptr;
    QPushButton* record_btn_ = nullptr;
    QPushButton* play_btn_ = nullptr;
    QPushButton* import_btn_ = nullptr;
    QPushButton* delete_btn_ = nullptr;
    QProgressBar* level_meter_ = nullptr;
};

} // namespace velora
