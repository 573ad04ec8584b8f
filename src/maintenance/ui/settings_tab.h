#pragma once

#include "base/status_tone.h"
#include "base/ui/tab_page.h"
#include "base/worker.h"

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

namespace velora {

class DisplayOptions;
class PredownloadRunner;
class UpdateRunner;

// The settings tab: the reading settings and the marking scheme at the left; at the right the audio
// pre-generation, the content update, their shared status label, and the teacher password form.
// All of these are the teacher's: they work only while the teacher area is open, and a banner
// above them says where to log in while it is not. The pre-generation and the update run in
// objects of their own (PregenRunner, UpdateRunner); the tab starts them and shows what they report.
class SettingsTab final : public TabPage {
    Q_OBJECT

public:
    SettingsTab(std::shared_ptr<const SharedContext> context, QWidget* parent);

    // Where a pre-generation run takes its class list when it starts (the student tab's).
    void set_class_list_source(std::function<std::vector<std::string>()> classes);

    // Unlocks (open) or locks the teacher's part of the tab, following the teacher area.
    void set_teacher_area_open(bool open);

    // The pupil's "Affichage" options.
    DisplayOptions* display_options() const { return display_options_; }

    // The speech engine's short name, as "Accent/Langue {name}:" shows it.
    QString speech_short_name() const;

    // The pre-generation button: asks first, then starts a run.
    void confirm_predownload();
    void start_predownload_thread();
    // From the start of a run until its end is applied.
    bool predownload_under_way() const;
    // The current or last run; a run under way stops before its next task once the tab is gone.
    const WorkerHandle& predownload_worker() const;

    // "Vider le cache audio": asks first, then deletes every file of the audio cache.
    void clear_audio_cache();

    // The update button: one content update at a time.
    void update_dictations();
    // The current or last update; alive until it ends, even once the window is gone.
    const WorkerHandle& update_worker() const;
    // One status of the update on the status label.
    void _show_update_status(const QString& text, StatusTone tone);

Q_SIGNALS:
    // A pre-generation run started, advanced, ended: the window shows its progress bar meanwhile.
    void predownload_started();
    void predownload_progress(int attempted, int total);
    void predownload_finished();
    // The update unpacked something: the class list, the courses and the support tab reload.
    void content_updated();
    // The lock banner's button: the window shows the teacher tab's login.
    void teacher_login_requested();
    // "Verrouillage après … min" was changed and stored.
    void teacher_lock_changed(int minutes);

private:
    QWidget* build_lock_banner();
    QWidget* build_reading_panel();
    void build_marking_controls(QWidget* panel, QVBoxLayout* layout);
    QWidget* build_maintenance_panel();
    QHBoxLayout* build_lock_delay_row(QWidget* panel);
    void _save_lock_delay(int minutes);
    void _save_pause(const QString& val);
    void _save_reps(const QString& val);
    void _save_lang(const QString& selected_name);
    void _save_slow();
    void _save_phrase_groups();
    void _save_second_try();
    void _save_marking_scheme(const QString& label);
    void _save_review(const QString& label);
    void _predownload_started();
    void _predownload_finished(int done, int total);

    QWidget* lock_banner_ = nullptr;
    QWidget* teacher_section_ = nullptr; // disabled while the teacher area is locked
    QComboBox* pause_menu_ = nullptr;
    QComboBox* reps_menu_ = nullptr;
    QComboBox* lang_menu_ = nullptr;
    QCheckBox* slow_check_ = nullptr;
    QCheckBox* groups_check_ = nullptr;
    QCheckBox* second_try_check_ = nullptr;
    QComboBox* review_menu_ = nullptr;
    QComboBox* marking_scheme_menu_ = nullptr;
    QSpinBox* lock_delay_spin_ = nullptr;
    QLabel* lang_label_ = nullptr;
    QLabel* pred_status_ = nullptr; // shared by the pre-generation and the update: the last text wins
    QPushButton* pred_btn_ = nullptr;
    QPushButton* update_button_ = nullptr;
    DisplayOptions* display_options_ = nullptr;
    QPushButton* clear_cache_button_ = nullptr;

    PredownloadRunner* predownload_ = nullptr;
    UpdateRunner* update_ = nullptr;
};

} // namespace velora
