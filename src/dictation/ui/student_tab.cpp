/*
 * Drives the pupil's side of a dictation: choosing a class and a text, typing in the free area or
 * the gap view, then seeing the correction in the same place. A pick saves the draft, reads the
 * file and asks before typing is lost; _apply_dictation then replaces the text, its sentences and
 * its gaps. The menus can run ahead of current_class_ and current_dictation_name_, so a refused
 * pick sets the menu back to them. Answers from the correction arrive through the signals wired in
 * connect_correction, and the handlers finish with update_controls, which derives the buttons from
 * that state.
 */
#include "dictation/ui/student_tab.h"

#include "base/paths.h"
#include "base/ui/dialogs.h"
#include "base/ui/qt_text.h"
#include "base/ui/theme.h"
#include "correction/ui/correction_action.h"
#include "correction/ui/correction_view.h"
#include "dictation/ui/accent_palette.h"
#include "dictation/ui/dictation_text_area.h"
#include "dictation/ui/draft_keeper.h"
#include "dictation/ui/gap_text_view.h"
#include "dictation/ui/phrase_group_bar.h"
#include "dictation/ui/reading_controls.h"
#include "dictation/ui/student_keyboard.h"
#include "text/utf8.h"
#include "text/variant_markup.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <iostream>
#include <utility>
#include <vector>

namespace velora {

namespace {

// The start button's two faces; Alt+D either way.
const QString START_TEXT = QStringLiteral("▶️ &Démarrer la dictée");
const QString RESUME_TEXT = QStringLiteral("▶ Reprendre la &dictée");

// Shows `text` in a menu without running its handler; false when the menu does not offer it.
bool show_in_menu(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text, Qt::MatchExactly);
    if (index < 0) {
        return false;
    }
    combo->setCurrentIndex(index);
    return true;
}

void set_menu_values(QComboBox* combo, const QStringList& values) {
    combo->clear();
    combo->addItems(values);
}

} // namespace

QString StudentTab::start_text(bool resume) {
    return resume ? RESUME_TEXT : START_TEXT;
}

// The order counts: both panels come first because the keyboard is handed the widgets they create,
// and connect_correction needs the result label and correction button as receivers. The closing
// update_controls gives the buttons their first real state.
StudentTab::StudentTab(std::shared_ptr<const SharedContext> shared, QWidget* parent)
    : TabPage(std::move(shared), QStringLiteral("student_container"), parent) {
    setObjectName(QStringLiteral("student_tab"));
    correction_ = new CorrectionAction(shared_context(), this);
    auto* row = new QHBoxLayout(container());
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(12);
    row->addWidget(build_choices_panel());
    row->addWidget(build_writing_panel(), 1);
    // Entrée, Ctrl+Entrée, the focus after a pick, the Alt letters of the buttons and the focus ring
    // of the text area's frame.
    keyboard_ = new StudentKeyboard(
        {this, class_combo_, dict_combo_, student_name_entry_, dictation_text_entry_, text_frame_, listen_full_btn_,
         start_btn_, stop_btn_, correct_button_},
        [this] { return shows_correction(); }, this);
    install_drafts();
    install_display();
    install_readings();
    install_phrase_groups();
    connect_correction();
    update_controls();
}

void StudentTab::load_classes() {
    classes_ = load_class_list(context().paths.dictees_dir);
    // Index 0 is the entry for no choice, so the class at position k in classes_ sits at k + 1 in
    // the menu and the first class is at 1.
    QStringList values{qs(NO_CHOICE)};
    for (const std::string& name : classes_) {
        values << QString::fromStdString(name);
    }
    set_menu_values(class_combo_, values);
    if (classes_.empty()) {
        class_combo_->setCurrentIndex(0);
        return;
    }
    // The class and dictation picked last on this PC, while they are still there.
    try {
        last_choice_ = read_last_choice(context().database);
    } catch (const std::exception& e) {
        std::cout << "[DERNIER CHOIX] " << e.what() << std::endl; // the first class, then
    }
    const std::optional<LastChoice> last = last_choice_; // the class's first dictation replaces it
    int class_index = 1;
    if (last) {
        const int stored = static_cast<int>(values.indexOf(QString::fromStdString(last->cls)));
        // indexOf gives -1 for a class that is gone, and 0 would be the entry for no choice; both
        // fall back to the first class.
        class_index = stored > 0 ? stored : 1;
    }
    class_combo_->setCurrentIndex(class_index);
    // Setting the index does not run the handler, so it is called by hand to load the class.
    _on_class_selected(values[class_index]);
    // Loading the class has just applied and remembered its first dictation, so the stored one is
    // picked again here. With "b.txt" stored and "a.txt" first in the list, a is loaded, then b;
    // if b has left the menu, a stays. When the class itself could not be opened, current_class_
    // differs and nothing more is tried.
    if (last && current_class_ == last->cls && current_dictation_name_ != last->dictation) {
        const QString shown = QString::fromStdString(dictation_shown_name(last->dictation));
        if (show_in_menu(dict_combo_, shown)) {
            _on_dictation_selected(shown);
        }
    }
    focus_for_typing();
}

void StudentTab::remember_choice() {
    if (!current_class_ || !current_dictation_name_) {
        return;
    }
    LastChoice choice{*current_class_, *current_dictation_name_};
    if (last_choice_ == choice) {
        return; // a start, or the same pick again: nothing to write
    }
    try {
        store_last_choice(context().database, choice);
        // Updated only after the write succeeded, so a failed write is tried again the next time
        // the same pick comes through here.
        last_choice_ = std::move(choice);
    } catch (const std::exception& e) {
        std::cout << "[DERNIER CHOIX] " << e.what() << std::endl; // only the next start will not know it
    }
}

bool StudentTab::_confirm_clear_typed_text() {
    // Nothing is asked when both the text area and the gaps are empty, or when the correction is
    // on view, since that typing has already been stored as a result.
    if ((dictation_text_entry_->typed_text().isEmpty() && !gap_view_->has_answer()) || shows_correction()) {
        return true;
    }
    if (!dialogs().ask_yes_no(window(), QStringLiteral("Confirmer"), QStringLiteral("Effacer le texte saisi ?"))) {
        return false;
    }
    drafts_->keep_erased(); // Ctrl+Z can still bring it back
    return true;
}

void StudentTab::_on_class_selected(const QString& val) {
    // The draft is saved before anything else, while the class, the dictation and the typing on
    // screen still belong together.
    drafts_->save_now();
    if (val == qs(NO_CHOICE)) {
        current_class_.reset();
        set_menu_values(dict_combo_, {qs(NO_CHOICE)});
        forget_dictation();
        update_controls();
        return;
    }
    const std::string class_name = val.toStdString();
    // Puts the menu back on the class still in force, or on no choice when there is none or it is
    // no longer listed. It must run before current_class_ is overwritten.
    const auto show_previous_class = [this] {
        if (!current_class_ || !show_in_menu(class_combo_, QString::fromStdString(*current_class_))) {
            class_combo_->setCurrentIndex(0);
        }
    };

    std::vector<std::string> names;
    try {
        names = list_dictations(context().paths.dictees_dir / path_from_utf8(class_name));
    } catch (const std::exception& e) {
        // A class folder removed after the list was made: keep the choice that still works.
        set_status(QStringLiteral("Erreur lecture classe: ") + QString::fromStdString(e.what()), true);
        show_previous_class();
        update_controls();
        return;
    }

    // The class's first dictation replaces the text area: ask before anything changes.
    std::optional<LoadedDictation> first;
    if (!names.empty()) {
        // Read once here and handed on to _apply_dictation. An unreadable file raises no question,
        // because applying it leaves the typing where it is.
        first = read_dictation(context().paths.dictees_dir, class_name, names.front());
        if (first->ok && !_confirm_clear_typed_text()) {
            show_previous_class();
            update_controls();
            return;
        }
    }

    // From here on the pick is accepted: no later step can refuse it, so the class, the dictation
    // menu and the text may change together.
    current_class_ = class_name;
    QStringList values{qs(NO_CHOICE)};
    for (const std::string& name : names) {
        values << QString::fromStdString(dictation_shown_name(name));
    }
    set_menu_values(dict_combo_, values);
    if (first) {
        // Entry 1 is names.front(), after the entry for no choice.
        dict_combo_->setCurrentIndex(1);
        _apply_dictation(values[1], names.front(), *first);
    } else {
        dict_combo_->setCurrentIndex(0);
        forget_dictation();
    }
    update_controls();
}

void StudentTab::_on_dictation_selected(const QString& val) {
    drafts_->save_now();
    if (val.isEmpty() || val == qs(NO_CHOICE)) {
        forget_dictation();
        update_controls();
        return;
    }
    // The menu shows names without their extension, so it is added back to find the file: "lecon"
    // becomes "lecon.txt".
    const std::string file_name = val.toStdString() + std::string(DICTATION_EXTENSION);
    LoadedDictation loaded =
        read_dictation(context().paths.dictees_dir, current_class_.value_or(std::string()), file_name);
    if (loaded.ok && !_confirm_clear_typed_text()) {
        // The pupil kept the typing: the menu returns to the dictation that is still loaded, and
        // no state has changed.
        const QString previous = current_dictation_name_
                                     ? QString::fromStdString(dictation_shown_name(*current_dictation_name_))
                                     : qs(NO_CHOICE);
        if (!show_in_menu(dict_combo_, previous)) {
            dict_combo_->setCurrentIndex(0);
        }
        update_controls();
        return;
    }
    _apply_dictation(val, file_name, loaded);
    update_controls();
}

void StudentTab::_apply_dictation(const QString& shown_name, const std::string& file_name,
                                  const LoadedDictation& loaded) {
    // The reading under way works on the old sentences, so it is stopped before they are replaced.
    stop_reading_for_new_text();
    current_dictation_name_ = file_name;
    if (!loaded.ok) {
        // The file name stays chosen; the text area and the result line keep their content.
        current_text_.clear();
        sentences_.clear();
        set_status(QStringLiteral("Erreur lecture dictée: ") + QString::fromStdString(loaded.error), true);
        return;
    }
    current_text_ = loaded.text;
    prepare_correction_of_text();
    sentences_ = loaded.sentences;
    // Must be set before clear_for_typing, which chooses between the gap view and the text area
    // from it.
    gap_dictation_ = {loaded.text, loaded.gaps};
    is_review_ = false;
    remember_choice();
    clear_for_typing();
    result_label_->clear();
    set_status(QStringLiteral("Dictée '%1' chargée (%2 phrases).").arg(shown_name, QString::number(sentences_.size())));
    // Comes last: a draft is looked up by class, dictation and first name and goes into an empty
    // text area, so the new name must be set and the old typing cleared first.
    restore_typing();
}

void StudentTab::prepare_correction_of_text() {
    // Before the window shows, its start goes first: the last chosen dictation is prepared once it has.
    if (isVisible()) {
        correction_->prepare(current_text_);
    }
}

void StudentTab::showEvent(QShowEvent* event) {
    TabPage::showEvent(event);
    // A zero delay lets the show event finish and leaves the work to the next turn of the event
    // loop. Passing this as context drops the call if the tab is destroyed before then.
    QTimer::singleShot(0, this, [this] { prepare_correction_of_text(); });
}

// Resets the selection without emptying the text area, which is why choosing no class or no
// dictation asks the pupil nothing.
void StudentTab::forget_dictation() {
    stop_reading_for_new_text();
    current_dictation_name_.reset();
    current_text_.clear();
    sentences_.clear();
    gap_dictation_ = {};
    is_review_ = false;
}

bool StudentTab::shows_correction() const {
    return correction_view_ != nullptr && writing_stack_->currentWidget() == correction_view_;
}

// Hidden until the first correction, so it is not built, styled and laid out while the window starts.
CorrectionView& StudentTab::correction_view() {
    if (correction_view_ == nullptr) {
        correction_view_ = new CorrectionView(writing_stack_);
        // The size and font may have been chosen before the view existed, so it takes the current
        // ones as it is made.
        correction_view_->set_reading_font(text_size_, dyslexia_font_);
        writing_stack_->addWidget(correction_view_);
    }
    return *correction_view_;
}

void StudentTab::clear_for_typing() {
    gap_view_->show_dictation(gap_dictation_);
    // The cast gives both branches one type, as the two widget classes are unrelated pointers to
    // the conditional operator.
    writing_stack_->setCurrentWidget(gap_dictation_.has_gaps() ? static_cast<QWidget*>(gap_view_)
                                                               : dictation_text_entry_);
    if (correction_view_ != nullptr) {
        correction_view_->clear();
    }
    forget_tries();
    dictation_text_entry_->clear();
}

void StudentTab::focus_for_typing() {
    keyboard_->focus_for_typing();
    // The keyboard places the focus first; with gaps it then moves to the first gap, but only once
    // a first name is typed, so an empty name field is not skipped.
    if (gap_dictation_.has_gaps() && !trim_white_space(student_name_entry_->text().toStdString()).empty()) {
        gap_view_->focus_first_gap();
    }
}

void StudentTab::update_controls() {
    if (start_btn_ == nullptr || correct_button_ == nullptr) {
        return; // still being built
    }
    // Reading and correcting both need a dictation and a first name; a name made only of spaces is
    // trimmed to nothing and counts as missing.
    const bool chosen =
        current_dictation_name_.has_value() && !trim_white_space(student_name_entry_->text().toStdString()).empty();
    name_hint_label_->setVisible(trim_white_space(student_name_entry_->text().toStdString()).empty());
    listen_full_btn_->setEnabled(chosen && !is_running_);
    start_btn_->setEnabled(chosen && !is_running_);
    const bool resumable = can_resume();
    start_btn_->setText(start_text(resumable));
    restart_btn_->setVisible(resumable);
    restart_btn_->setEnabled(chosen);
    stop_btn_->setEnabled(is_running_);
    reading_controls_->refresh();
    // While the correction is on view its button is left alone: the typing is still in the
    // widgets, and enabling the button would let the same copy be stored twice.
    if (!shows_correction()) {
        const bool typed =
            gap_dictation_.has_gaps() ? gap_view_->has_answer() : !dictation_text_entry_->typed_text().isEmpty();
        correct_button_->setEnabled(chosen && !is_running_ && typed);
    }
}

void StudentTab::connect_correction() {
    connect(correction_, &CorrectionAction::status_changed, this, &TabPage::status_changed);
    // The reading stops when the copy is accepted, not at the click, so a copy that is not
    // accepted leaves it running.
    connect(correction_, &CorrectionAction::accepted, this, [this] {
        if (is_running_) {
            stop_dictation();
            set_status(QStringLiteral("Dictée arrêtée pour correction."));
        }
    });
    connect(correction_, &CorrectionAction::scored, result_label_, &QLabel::setText);
    connect(correction_, &CorrectionAction::prepared_text, this, [this](const std::string& reference) {
        // The preparation runs on a worker, and the pupil may have picked another text meanwhile;
        // an answer for the earlier text is ignored.
        if (reference == current_text_) {
            warm_correction_view();
        }
    });
    // Undoes the disabling done in correct_student_dictation, so the pupil can send the copy
    // again.
    connect(correction_, &CorrectionAction::not_stored, correct_button_, [this] { correct_button_->setEnabled(true); });
    connect(correction_, &CorrectionAction::stored, this, [this](const CorrectionReport& report, long long id) {
        drafts_->forget(); // corrected and stored: nothing left to bring back
        reading_controls_->forget_stop();
        group_bar_->clear();
        CorrectionView& view = correction_view();
        view.show_report(report, text_with_variants_shown(current_text_));
        // The view must be current before update_controls runs below, because shows_correction
        // looks at the stack's current widget.
        writing_stack_->setCurrentWidget(&view);
        follow_tries(report, id);
        update_controls();
        // Also after a reading was stopped for the correction: one correction per typing.
        correct_button_->setEnabled(false);
    });
}

void StudentTab::warm_correction_view() {
    // There is a single correction view: warming it while a correction is shown would overwrite
    // and then clear what the pupil is reading.
    if (shows_correction() || gap_dictation_.has_gaps()) {
        return;
    }
    // The text against itself, all right: the view built, laid out and painted once, so that
    // the glyphs of this text at the reading size are rasterised before the pupil's correction.
    const CorrectionReport report = correct_dictation(current_text_, current_text_, MarkingScheme::standard, {});
    CorrectionView& view = correction_view();
    // Given the stack's size by hand, since the view is not the one on show, so that the text is
    // laid out at the width it will really have.
    view.resize(writing_stack_->size());
    view.show_report(report, text_with_variants_shown(current_text_));
    QPixmap painted(view.size());
    view.render(&painted);
    // Emptied again so that the full reference text does not stay in the hidden view.
    view.clear();
}

void StudentTab::correct_student_dictation() {
    // Disabled before the copy leaves, so a second click cannot send it twice; only the not_stored
    // signal or a new typing brings the button back.
    correct_button_->setEnabled(false);
    // The fields are filled by position, so their order here must follow the declaration of
    // TypedCopy. The values are gathered now, and later changes in the widgets do not reach this
    // copy.
    TypedCopy copy{student_name_entry_->text().toStdString(),
                   current_class_.value_or(std::string()),
                   current_dictation_name_ ? strip_extension(*current_dictation_name_, DICTATION_EXTENSION)
                                           : std::string(),
                   current_text_,
                   dictation_text_entry_->toPlainText().toStdString(),
                   gap_dictation_.gaps,
                   gap_view_->answers(),
                   std::string(is_review_ ? RESULT_MODE_REVIEW : RESULT_MODE_DICTATION),
                   is_review_ ? review_words_ : std::vector<std::string>{}};
    // A first try alone does not make this a second one: the pupil must have gone back to typing
    // it. If the first was stored as 41, this copy goes out as attempt 2 with first_id 41.
    if (first_try_ && first_try_->typing) {
        copy.attempt = 2;
        copy.first_id = first_try_->id;
    }
    correction_->correct(copy);
}

} // namespace velora
