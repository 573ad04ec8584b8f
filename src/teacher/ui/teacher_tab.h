#pragma once

#include "base/ui/tab_page.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace velora {

class DictationEditor;
class ResultsPanel;
class TeacherAutoLock;

// The teacher tab: the login panel while the area is locked, the results panel once a login
// opened it. It asks the teacher access (shared with the settings tab's password form) whether
// a password opens the area.
class TeacherTab final : public TabPage {
    Q_OBJECT

public:
    TeacherTab(std::shared_ptr<const SharedContext> context, QWidget* parent);

    void teacher_login();
    // With no password in force: stores the one typed twice in the first-access form and opens
    // the area; a refusal says why under it and empties both entries.
    void choose_first_password();
    void teacher_logout();
    // Brings the password entry forward for typing.
    void focus_login();

    // "Verrouillage après … min": the open area locks after that many minutes without input in
    // this tab or the widgets `watch_input_of` names; at once when the window is minimised.
    void set_lock_minutes(int minutes);
    int lock_minutes() const { return lock_minutes_; }
    void watch_input_of(QWidget* widget);
    TeacherAutoLock& auto_lock() const { return *auto_lock_; }

Q_SIGNALS:
    // After a login that opened the area.
    void logged_in();
    // After a logout: the window shows the student tab again.
    void logged_out();
    // The area locked itself (no input for the delay, the window minimised): the tab shows why.
    void auto_locked();
    // The teacher's editor changed the dictation folder: the pupils' lists are out of date.
    void dictations_changed();

private:
    QFrame* build_login_panel();
    QWidget* build_first_password_form(QWidget* parent);
    // The password entry, or the first-access form while no password is in force.
    void show_login_form();
    void open_area();
    void show_login_error(const QString& message);
    void show_conflict_notice();
    // Closes the area and shows the login, `why` under it.
    void lock_area(const QString& why);

    QFrame* login_panel_ = nullptr;
    QLineEdit* teacher_password_entry_ = nullptr;
    QPushButton* teacher_login_btn_ = nullptr;
    QLabel* teacher_error_label_ = nullptr;
    QWidget* password_login_ = nullptr; // the label, entry and button of a usual login
    QWidget* first_password_form_ = nullptr;
    QLineEdit* first_password_entry_ = nullptr;
    QLineEdit* first_password_confirm_ = nullptr;
    ResultsPanel* results_panel_ = nullptr;
    QTabWidget* teacher_pages_ = nullptr; // "Résultats" and "Mes dictées"
    DictationEditor* dictation_editor_ = nullptr;
    QLabel* conflict_notice_ = nullptr; // "1 résultat en conflit avec le serveur", while some are
    TeacherAutoLock* auto_lock_ = nullptr;
    int lock_minutes_;
};

} // namespace velora
