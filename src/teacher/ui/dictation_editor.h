#pragma once

#include "base/ui/shared_context.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace velora {
class TeacherVoicePanel;
}

namespace velora {

// "Mes dictées": the teacher writes the class's dictations here. The classes and their dictations
// on the left, with a name entry for new and renamed ones; the text in the middle; beside it, the
// sentences exactly as the reading will cut them, each with what the voice will say. Deleting
// moves to the Corbeille of the data root.
class DictationEditor final : public QWidget {
    Q_OBJECT

public:
    DictationEditor(std::shared_ptr<const SharedContext> context, QWidget* parent);

    // Lists the classes again, keeping the one shown when it is still there.
    void reload();
    // The preview for the text as it is now (the text area also asks for it a moment after each change).
    void refresh_preview();
    // Writes the text shown; false when there is nothing to save or it failed (the message says why).
    bool save();
    // Turns the selected words into a group of accepted spellings: "clé/clef" gives "{clé|clef}",
    // a single word "{clé|}" with the cursor where the other spelling goes.
    void mark_selection_as_variants();
    // Turns the selected word into a gap the pupil fills: "[[saut]]".
    void make_gap();
    // Asks for the other spellings offered for the selected word (or gap) and writes
    // "[[saut|seau|sot]]", the right one first.
    void add_choices();

Q_SIGNALS:
    // A class or a dictation was made, renamed, saved or deleted: the pupils' lists are out of date.
    void dictations_changed();

private:
    void show_classes(const std::optional<std::string>& keep);
    void show_dictations(const std::optional<std::string>& keep);
    void open_dictation(const std::optional<std::string>& title);
    bool keep_or_drop_changes();
    std::optional<std::string> current_class() const;
    std::optional<std::string> current_dictation() const;
    std::optional<std::string> typed_name();
    void new_class();
    void rename_class();
    void delete_class();
    void new_dictation();
    void rename_dictation();
    void delete_dictation();
    void tell(const QString& message, bool is_error);
    void update_buttons();

    std::shared_ptr<const SharedContext> context_;
    QLineEdit* name_entry_ = nullptr;
    QListWidget* class_list_ = nullptr;
    QListWidget* dictation_list_ = nullptr;
    QPushButton* rename_class_btn_ = nullptr;
    QPushButton* delete_class_btn_ = nullptr;
    QPushButton* new_dictation_btn_ = nullptr;
    QPushButton* rename_dictation_btn_ = nullptr;
    QPushButton* delete_dictation_btn_ = nullptr;
    QLabel* title_label_ = nullptr;
    QPlainTextEdit* text_area_ = nullptr;
    QPushButton* variants_btn_ = nullptr;
    QPushButton* gap_btn_ = nullptr;
    QPushButton* choices_btn_ = nullptr;
    QPushButton* save_btn_ = nullptr;
    QLabel* message_label_ = nullptr;
    TeacherVoicePanel* voice_panel_ = nullptr;
    QTimer* preview_timer_ = nullptr;
    // The dictation open in the text area and the text it had on the disk.
    std::optional<std::string> open_class_;
    std::optional<std::string> open_title_;
    std::string saved_text_;
    bool loading_ = false;
};

} // namespace velora
