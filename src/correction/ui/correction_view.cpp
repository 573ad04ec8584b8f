#include "correction/ui/correction_view.h"

#include "app/ui/dictee_app.h"
#include "app/ui/qt_text.h"
#include "app/ui/theme.h"
#include "dictation/catalogue.h"
#include "store/results_store.h"
#include "text/utf8.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

#include <iostream>

namespace velora {

namespace {

// The stored dictation name: the file name less its final ".txt".
std::string shown_dictation_name(const std::optional<std::string>& file_name) {
    return file_name ? strip_extension(*file_name, DICTATION_EXTENSION) : std::string();
}

} // namespace

QTextCharFormat correction_format(CorrectionTag tag) {
    QTextCharFormat format;
    format.setProperty(CORRECTION_TAG_PROPERTY, qs(correction_tag_name(tag)));
    switch (tag) {
    case CorrectionTag::mistake:
        format.setForeground(QColor(QStringLiteral("#FFFFFF")));
        format.setBackground(QColor(QStringLiteral("#C0392B")));
        break;
    case CorrectionTag::missing:
        format.setForeground(QColor(QStringLiteral("#000000")));
        format.setBackground(QColor(QStringLiteral("#F39C12")));
        break;
    case CorrectionTag::extra:
        format.setForeground(QColor(QStringLiteral("#000000")));
        format.setBackground(QColor(QStringLiteral("#2ECC71")));
        break;
    case CorrectionTag::equal:
        format.setForeground(theme_color(QStringLiteral("text_color")));
        break;
    }
    return format;
}

void DicteeApp::correct_student_dictation() {
    correct_button->setEnabled(false);
    const std::string student = trim_white_space(student_name_entry->text().toStdString());
    if (current_text.empty() || student.empty()) {
        set_status(QStringLiteral("Sélectionnez une dictée et saisissez le prénom."), true);
        return;
    }
    // Trimmed, apostrophes made typographic: this is also the text stored with the result.
    const std::string student_text = prepare_student_text(dictation_text_entry->toPlainText().toStdString());
    if (student_text.empty()) {
        set_status(QStringLiteral("Veuillez entrer du texte avant de corriger."), true);
        return;
    }
    if (is_running) {
        stop_dictation();
        set_status(QStringLiteral("Dictée arrêtée pour correction."));
    }
    const ComparisonResult results = compare_for_correction(current_text, student_text);
    result_label->setText(QStringLiteral("Score : %1% | Erreurs : %2/%3 mots")
                              .arg(results.score)
                              .arg(results.mistakes)
                              .arg(results.total_words));
    set_status(QStringLiteral("Correction terminée. Score : %1%").arg(results.score));
    try {
        save_result(paths().db_path, student, current_class.value_or(std::string()),
                    shown_dictation_name(current_dictation_name), results.score, results.total_words, results.mistakes,
                    student_text, result_clock);
    } catch (const std::exception& e) {
        // Not stored, so not reported as done: the pupil's typing stays and the button lets them retry.
        std::cerr << "[ERREUR RÉSULTAT] " << e.what() << std::endl;
        set_status(QStringLiteral("Erreur : résultat non enregistré (%1)").arg(QString::fromUtf8(e.what())), true);
        correct_button->setEnabled(true);
        return;
    }
    _display_detailed_correction_in_text_area(results);
    // Also after a reading was stopped above: one correction per typing.
    correct_button->setEnabled(false);
}

void DicteeApp::_display_detailed_correction_in_text_area(const ComparisonResult& results) {
    dictation_text_entry->setReadOnly(false);
    dictation_text_entry->clear();
    QTextCursor cursor(dictation_text_entry->document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    for (const CorrectionPiece& piece : correction_view_pieces(results)) {
        cursor.insertText(QString::fromStdString(piece.text), correction_format(piece.tag));
    }
    cursor.endEditBlock();
    dictation_text_entry->setReadOnly(true);
}

} // namespace velora
