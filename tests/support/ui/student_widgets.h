#pragma once

// The student tab and its widgets, found by name, as the tests drive them: in the whole window
// (AppFixture) or in the student tab alone (StudentFixture).
#include "correction/ui/correction_action.h"
#include "dictation/ui/student_tab.h"
#include "support/ui/tab_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

namespace velora::test {

// The student tab alone, as the window holds it at start: the class menu filled.
class StudentFixture : public TabFixture<StudentTab> {
public:
    explicit StudentFixture(const std::function<void(const AppPaths&)>& prepare_root = {},
                            const std::string& extra_config = "",
                            const std::function<void(AppContext&)>& adjust_context = {})
        : TabFixture<StudentTab>(prepare_root, extra_config, adjust_context) {
        tab().load_classes();
    }
};

// `root` is the window, or the student tab itself.
inline StudentTab& student_tab(QWidget& root) {
    if (auto* tab = qobject_cast<StudentTab*>(&root)) {
        return *tab;
    }
    return *find<StudentTab>(root, "student_tab");
}
inline QComboBox* class_combo(QWidget& app) {
    return find<QComboBox>(app, "class_combo");
}
inline QComboBox* dict_combo(QWidget& app) {
    return find<QComboBox>(app, "dict_combo");
}
inline QLineEdit* student_name_entry(QWidget& app) {
    return find<QLineEdit>(app, "student_name_entry");
}
inline QTextEdit* dictation_text_entry(QWidget& app) {
    return find<QTextEdit>(app, "dictation_text_entry");
}
inline QLabel* result_label(QWidget& app) {
    return find<QLabel>(app, "result_label");
}
inline QPushButton* button(QWidget& app, const char* name) {
    return find<QPushButton>(app, name);
}
// The correction view's parts: its labels ("correction_score", "correction_count"...) and its two
// texts ("corrected_text", "reference_text").
// The student tab's own (the teacher's detail has another view with the same parts).
inline QLabel* correction_label(QWidget& app, const char* name) {
    return find<QLabel>(student_tab(app), name);
}
inline QTextEdit* correction_text(QWidget& app, const char* name) {
    return find<QTextEdit>(student_tab(app), name);
}

// Runs posted calls until the correction asked for has ended: the first of a program comes when
// its dictation's preparation on a worker does (on a cold cache, the dictionary's readings are
// compiled first).
inline void wait_for_correction(QWidget& app) {
    const auto* action = student_tab(app).findChild<CorrectionAction*>();
    if (!wait_until([action] { return !action->waiting(); }, 120000)) {
        qFatal("the correction never ended");
    }
}

// Runs posted calls until what correcting the text on view reads is ready, as it is once the
// dictation has been read.
inline void wait_for_preparation(QWidget& app) {
    StudentTab& tab = student_tab(app);
    auto* action = tab.findChild<CorrectionAction*>();
    action->prepare(tab.current_text()); // as the window shown does
    if (!wait_until([&] { return action->prepared(tab.current_text()); }, 120000)) {
        qFatal("the preparation never ended");
    }
}

// The correction button, and its end.
inline void correct_and_wait(QWidget& app) {
    student_tab(app).correct_student_dictation();
    wait_for_correction(app);
}

// A correction on view, as the pupil gets one: a first name (when none is typed), some typing and
// the correction button.
inline void show_a_correction(QWidget& app, const QString& typed = QStringLiteral("Le chat")) {
    QLineEdit* name = find<QLineEdit>(app, "student_name_entry");
    if (name->text().trimmed().isEmpty()) {
        name->setText(QStringLiteral("Léa"));
    }
    find<QTextEdit>(app, "dictation_text_entry")->setPlainText(typed);
    correct_and_wait(app);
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
