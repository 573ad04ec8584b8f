#pragma once

#include "base/ui/tab_page.h"
#include "base/worker.h"
#include "correction/second_try.h"
#include "dictation/catalogue.h"
#include "dictation/runner.h"
#include "dictation/stop_token.h"
#include "store/last_choice.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;
class QStackedWidget;

namespace velora {

class AccentPalette;
class CorrectionAction;
class DraftKeeper;
class CorrectionView;
class DictationTextArea;
class GapTextView;
class PhraseGroupBar;
class PhraseGroupChoice;
class ReadingCommands;
class ReadingControls;
class ReadingSession;
enum class ReadingKind;
class StudentKeyboard;

// The student tab: the class and dictation menus, the first name and the three reading buttons
// at the left; the text area, the correction button and the score at the right. It holds the
// selection and the reading state; its ReadingSession runs the readings on workers of their own,
// its CorrectionAction corrects and stores a copy.
class StudentTab final : public TabPage {
    Q_OBJECT

public:
    StudentTab(std::shared_ptr<const SharedContext> context, QWidget* parent);

    // Lists the classes (making the welcome class in an empty catalogue) and selects the first
    // class with its first dictation. Throws CatalogueError when the catalogue cannot be listed.
    void load_classes();
    // The button rule: what may be clicked now.
    void update_controls();
    // "Démarrer la dictée", or "Reprendre la dictée" once it was stopped part-way: it goes on from
    // the reading it stopped in, with the pupil's text kept.
    void start_dictation();
    // "Recommencer depuis le début": a new run from the first sentence (the typing erased, if
    // the pupil agrees).
    void restart_dictation();
    // True while a dictation stopped part-way may go on.
    bool can_resume() const;
    void stop_dictation();
    void listen_full();
    // After a dictation's end: one more reading of sentence `sentence` (from 0).
    void start_extra_reading(int sentence);
    // The correction button: the copy goes to the CorrectionAction, which compares it and stores one
    // result; the tab shows the score and, once stored, the correction in place of the typing.
    void correct_student_dictation();
    // "Ma révision": a short dictation of the sentences where the pupil whose first name is typed
    // missed words, in place of the chosen one, its result stored as a review.
    void start_review();
    // True while the correction of the last typing is on view in place of the text area.
    bool shows_correction() const;
    // "Corriger mon texte" (teacher setting "Deuxième essai"): the pupil's text of the first try
    // back in the text area, its wrong words underlined but not corrected; the next correction
    // stores the second try, linked to the first.
    void start_second_try();
    // The close of the window: the typing is written before the process ends.
    void keep_typing_on_close();
    // The keeper of the pupil's drafts.
    DraftKeeper& drafts() const { return *drafts_; }
    // The size of the pupil's texts (points, kept within its range and stored) and the dyslexia font.
    void set_text_size(int point_size);
    int text_size() const { return text_size_; }
    void set_dyslexia_font(bool on);
    // The keyboard focus where the pupil goes on: the first name while it is empty, else the text area.
    void focus_for_typing();

    const std::vector<std::string>& classes() const { return classes_; }
    const std::optional<std::string>& current_class() const { return current_class_; }
    // The file name, with its ".txt".
    const std::optional<std::string>& current_dictation_name() const { return current_dictation_name_; }
    const std::string& current_text() const { return current_text_; }
    const std::vector<std::string>& sentences() const { return sentences_; }
    bool is_running() const { return is_running_; }
    // The latest reading's token (nullptr before the first reading) and worker.
    const std::shared_ptr<StopToken>& reading_token() const;
    const WorkerHandle& reading_worker() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The start button's two faces, "Démarrer" and "Reprendre"; Alt+D either way.
    static QString start_text(bool resume);
    QWidget* build_choices_panel();
    void build_reading_buttons(QWidget* panel);
    QPushButton* build_review_button(QWidget* panel);
    QWidget* build_writing_panel();
    void _on_class_selected(const QString& val);
    void _on_dictation_selected(const QString& val);
    void _apply_dictation(const QString& shown_name, const std::string& file_name, const LoadedDictation& loaded);
    void forget_dictation();
    // What correcting the text on view reads, made ready on a worker once the window shows
    // (CorrectionAction::prepare: once per text and voice).
    void prepare_correction_of_text();
    // The class and dictation now shown, picked again at the next start.
    void remember_choice();
    // The text area in view again, emptied, for a new typing.
    void clear_for_typing();
    // True when the text area may be emptied: it holds no typing of the pupil, or the pupil
    // agreed to lose it.
    bool _confirm_clear_typed_text();
    // The drafts of the typing: saved as it changes, brought back when its class, dictation and
    // first name come back.
    void install_drafts();
    // The typing's draft put back into an empty text area, with its status; true when it was.
    bool restore_typing();
    // The size buttons "A−" "A+", Ctrl+plus and Ctrl+minus, and the display stored last time.
    void install_display();
    void apply_display();
    // The correction view in the writing stack, made the first time it is needed.
    CorrectionView& correction_view();
    // The readings: their reports shown in the reading controls and the status line, and the
    // controls' keys (F5, F6, Échap).
    void install_readings();
    // A pick shows another text: the reading under way stops first.
    void stop_reading_for_new_text();
    // Hands the selection's sentences to a new reading of the latest token.
    void start_reading(ReadingKind kind, std::shared_ptr<ReadingCommands> commands = nullptr, int extra = -1,
                       std::optional<ReadingPosition> from = std::nullopt, int group = -1);
    // The pupil's « Lecture par petits morceaux » and, at their own pace, the group buttons and F7.
    void install_phrase_groups();
    // Démarrer « à mon rythme »: the groups of the first sentence, the first one heard at once.
    void start_own_pace();
    // A dictation run from `from`, or from its start.
    void run_dictation(std::optional<ReadingPosition> from);
    // The correction action's answers shown: the score line, the correction in place of the typing.
    void connect_correction();
    // Once the text on view is prepared: the correction view made and painted once, hidden, so
    // that the first correction draws as fast as the next ones.
    void warm_correction_view();
    QPushButton* build_second_try_button(QWidget* panel);
    // After the correction stored as `id`: a first try may be corrected once more; a second one
    // shows both scores.
    void follow_tries(const CorrectionReport& report, long long id);
    // No try to go on with: a new text, or a new start.
    void forget_tries();

    QComboBox* class_combo_ = nullptr;
    QComboBox* dict_combo_ = nullptr;
    QLineEdit* student_name_entry_ = nullptr;
    QPushButton* listen_full_btn_ = nullptr;
    QPushButton* start_btn_ = nullptr;
    QPushButton* stop_btn_ = nullptr;
    QPushButton* restart_btn_ = nullptr; // shown while a stopped dictation may go on
    QLabel* name_hint_label_ = nullptr;  // shown while no first name is typed
    QPushButton* correct_button_ = nullptr;
    DictationTextArea* dictation_text_entry_ = nullptr;
    GapTextView* gap_view_ = nullptr;           // in the text area's place for a dictation with gaps
    GapDictation gap_dictation_;                // the loaded dictation's gaps, none for a whole dictation
    bool is_review_ = false;                    // the text is the pupil's review ("Ma révision")
    std::vector<std::string> review_words_;     // the words it reviews, whose boxes its correction moves
    CorrectionView* correction_view_ = nullptr; // made with the first correction shown
    AccentPalette* accent_palette_ = nullptr;
    QStackedWidget* writing_stack_ = nullptr; // the text area, or the correction in its place
    QFrame* text_frame_ = nullptr;
    DraftKeeper* drafts_ = nullptr;
    QHBoxLayout* heading_row_ = nullptr; // the heading, then the size buttons
    int text_size_ = 20;
    bool dyslexia_font_ = false;
    QLabel* result_label_ = nullptr;
    ReadingControls* reading_controls_ = nullptr;
    PhraseGroupChoice* group_choice_ = nullptr; // beside the reading controls
    PhraseGroupBar* group_bar_ = nullptr;       // above the text, at the pupil's own pace

    std::vector<std::string> classes_;
    std::optional<std::string> current_class_;
    std::optional<std::string> current_dictation_name_;
    std::optional<LastChoice> last_choice_; // as stored
    std::string current_text_;
    std::vector<std::string> sentences_;
    bool is_running_ = false;
    ReadingSession* readings_ = nullptr;
    CorrectionAction* correction_ = nullptr;
    StudentKeyboard* keyboard_ = nullptr;
    // The first try of the text on view, while the pupil may correct it once more (`typing`: they
    // are doing so).
    struct FirstTry {
        long long id = 0;
        int score = 0;
        OwnText own;
        bool typing = false;
    };
    std::optional<FirstTry> first_try_;
    QPushButton* second_try_button_ = nullptr;
};

} // namespace velora
