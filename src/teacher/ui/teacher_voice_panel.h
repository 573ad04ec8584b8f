#pragma once

#include "base/ui/shared_context.h"
#include "dictation/mp3_encoder.h"

#include <QWidget>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

namespace velora {

class SentenceVoiceRow;
class StopToken;
class VoiceRecorder;
class WaveformView;
struct PlayResult;

// The editor's preview of a dictation's sentences as the reading cuts them, and the teacher's
// voice for each: recorded from the microphone or imported, heard, deleted; or one recording of
// the whole text, cut at its pauses on a waveform the teacher can correct, one piece a sentence.
class TeacherVoicePanel final : public QWidget {
    Q_OBJECT

public:
    TeacherVoicePanel(std::shared_ptr<const SharedContext> context, QWidget* parent);
    ~TeacherVoicePanel() override;

    // The text's sentences as they stand, and the folder of the open dictation's recordings (empty
    // when none is open: nothing can be recorded). A recording under way for another dictation is
    // abandoned.
    void show_sentences(const std::vector<std::string>& sentences, const std::filesystem::path& voice_dir);

    // The row buttons, by sentence number (from 1). Recording again stops and keeps the recording.
    void record_sentence(int number);
    void import_for_sentence(int number);
    void delete_voice(int number);
    void play_sentence(int number);
    // The whole text at once: recording again stops it and cuts it at its pauses.
    void record_whole();
    void import_whole();
    // Stores the pieces between the cuts shown, one per sentence.
    void keep_pieces();

Q_SIGNALS:
    void message(const QString& text, bool is_error);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild_rows();
    void fit_rows();
    SentenceVoiceRow* row(int number) const;
    bool start_recording(int target);
    void poll_recorder();
    void finish_recording();
    void abandon_recording();
    void show_whole(PcmAudio mono);
    void stop_playing();
    void playing_ended(const std::shared_ptr<StopToken>& token, const PlayResult& result);
    void update_whole_buttons();

    std::shared_ptr<const SharedContext> context_;
    QLabel* preview_count_ = nullptr;
    QListWidget* preview_ = nullptr;
    QPushButton* record_whole_btn_ = nullptr;
    QPushButton* import_whole_btn_ = nullptr;
    QLabel* split_message_ = nullptr;
    WaveformView* waveform_ = nullptr;
    QPushButton* keep_pieces_btn_ = nullptr;
    QTimer* level_timer_ = nullptr;

    std::vector<std::string> sentences_;
    std::filesystem::path voice_dir_;
    // The microphone while it records: for sentence recording_target_, or the whole text (0).
    std::unique_ptr<VoiceRecorder> recorder_;
    int recording_target_ = 0;
    double loudest_ = 0.0;
    // One recording of the whole text waiting for its cuts to be kept.
    std::optional<PcmAudio> whole_;
    // The recording being heard, and its sentence.
    std::shared_ptr<StopToken> play_token_;
    int playing_number_ = 0;
};

} // namespace velora
