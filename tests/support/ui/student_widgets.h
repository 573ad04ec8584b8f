#pragma once

// The student tab and its widgets, found by name, as the window tests drive them.
#include "app/ui/dictee_app.h"
#include "dictation/ui/student_tab.h"
#include "support/ui/app_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

namespace velora::test {

inline StudentTab& student_tab(DicteeApp& app) {
    return *find<StudentTab>(app, "student_tab");
}
inline QComboBox* class_combo(DicteeApp& app) {
    return find<QComboBox>(app, "class_combo");
}
inline QComboBox* dict_combo(DicteeApp& app) {
    return find<QComboBox>(app, "dict_combo");
}
inline QLineEdit* student_name_entry(DicteeApp& app) {
    return find<QLineEdit>(app, "student_name_entry");
}
inline QTextEdit* dictation_text_entry(DicteeApp& app) {
    return find<QTextEdit>(app, "dictation_text_entry");
}
inline QLabel* result_label(DicteeApp& app) {
    return find<QLabel>(app, "result_label");
}
inline QPushButton* button(DicteeApp& app, const char* name) {
    return find<QPushButton>(app, name);
}
// The correction view's parts: its labels ("correction_score", "correction_count"...) and its two
// texts ("corrected_text", "reference_text").
// The student tab's own (the teacher's detail has another view with the same parts).
inline QLabel* correction_label(DicteeApp& app, const char* name) {
    return find<QLabel>(student_tab(app), name);
}
inline QTextEdit* correction_text(DicteeApp& app, const char* name) {
    return find<QTextEdit>(student_tab(app), name);
}

// A correction on view, as the pupil gets one: a first name (when none is typed), some typing and
// the correction button.
inline void show_a_correction(DicteeApp& app, const QString& typed = QStringLiteral("Le chat")) {
    QLineEdit* name = find<QLineEdit>(app, "student_name_entry");
    if (name->text().trimmed().isEmpty()) {
        name->setText(QStringLiteral("Léa"));
    }
    find<QTextEdit>(app, "dictation_text_entry")->setPlainText(typed);
    student_tab(app).correct_student_dictation();
    if (!student_tab(app).shows_correction()) {
        qFatal("no correction on view");
    }
}

// A pick in a menu, as the pupil makes it (also of the value already shown).
inline void pick(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text);
    if (index < 0) {
        qFatal("no entry %s", qPrintable(text));
    }
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
    Q_EMIT combo->textActivated(text);
}

} // namespace velora::test
