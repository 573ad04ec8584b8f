/*
 * Switches the tab between a login panel and the teacher's pages. Both ways in, the usual password
 * and the first one chosen, end in open_area(), which shows and loads the pages and starts the
 * inactivity countdown. The ways out, the logout button and the two signals of the auto-lock, end
 * in lock_area(), which undoes this and brings the login back. Whether a password is accepted or
 * still has to be chosen is asked of the shared teacher access; the tab keeps only widgets and the
 * lock delay.
 */
#include "teacher/ui/teacher_tab.h"

#include "base/french_errors.h"
#include "base/ui/qt_text.h"
#include "base/ui/theme.h"
#include "store/outbox.h"
#include "store/reading_settings.h"
#include "teacher/teacher_access.h"
#include "teacher/ui/dictation_editor.h"
#include "teacher/ui/masked_entry.h"
#include "teacher/ui/panel_label.h"
#include "teacher/ui/results_panel.h"
#include "teacher/ui/teacher_auto_lock.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <iostream>

namespace velora {

// The widgets are built once and then only shown or hidden, so a login or a lock creates nothing.
// The tab starts locked: the pages are hidden and the countdown is not started.
TeacherTab::TeacherTab(std::shared_ptr<const SharedContext> shared, QWidget* parent)
    : TabPage(std::move(shared), QStringLiteral("teacher_container"), parent),
      lock_minutes_(TEACHER_LOCK_DEFAULT_MINUTES) {
    setObjectName(QStringLiteral("teacher_tab"));
    auto_lock_ = new TeacherAutoLock(this);
    // Covers everything inside the tab, the pages included; widgets outside it have to be added
    // through watch_input_of().
    auto_lock_->watch(this);
    auto_lock_->set_delay(std::chrono::minutes(lock_minutes_));
    // Locking comes before the signal, so whoever receives auto_locked() finds the area closed
    // already. The text names the delay in force, for example 10 min when lock_minutes_ is 10.
    connect(auto_lock_, &TeacherAutoLock::idle, this, [this] {
        lock_area(QStringLiteral("Session enseignant fermée après %1 min d'inactivité.").arg(lock_minutes_));
        Q_EMIT auto_locked();
    });
    connect(auto_lock_, &TeacherAutoLock::hidden, this, [this] {
        lock_area(QStringLiteral("Session enseignant fermée : la fenêtre a été réduite ou la session verrouillée."));
        Q_EMIT auto_locked();
    });
    auto* row = new QHBoxLayout(container());
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(0);

    // Login panel: left side, as tall as the tab.
    row->addWidget(build_login_panel(), 0, Qt::AlignLeft);

    // Results panel: hidden until a login, then it fills the tab.
    results_panel_ = new ResultsPanel(shared_context(), container());
    connect(results_panel_, &ResultsPanel::status_changed, this, &TabPage::status_changed);
    connect(results_panel_, &ResultsPanel::logout_requested, this, [this] { teacher_logout(); });
    results_panel_->hide();
    // Above the results: the results of this PC the room's server holds another result for.
    auto* results_column = new QVBoxLayout();
    conflict_notice_ = make_panel_label(container(), QString(), verdana(11, true));
    conflict_notice_->setObjectName(QStringLiteral("conflict_notice"));
    set_tone(conflict_notice_, StatusTone::error);
    conflict_notice_->hide();
    results_column->addWidget(conflict_notice_);
    // The stretch gives the panel all the height left, so the notice takes only its own line and
    // none while hidden.
    results_column->addWidget(results_panel_, 1);
    // The results and the teacher's own dictations, side by side as two pages, shown once logged in.
    teacher_pages_ = new QTabWidget(container());
    teacher_pages_->setObjectName(QStringLiteral("teacher_pages"));
    teacher_pages_->setDocumentMode(true); // no frame: the results keep the tab's whole width
    teacher_pages_->tabBar()->setDrawBase(false);
    results_column->setContentsMargins(0, 0, 0, 0);
    auto* results_page = new QWidget(teacher_pages_);
    results_page->setLayout(results_column);
    teacher_pages_->addTab(results_page, QStringLiteral("Résultats"));
    dictation_editor_ = new DictationEditor(shared_context(), teacher_pages_);
    connect(dictation_editor_, &DictationEditor::dictations_changed, this, &TeacherTab::dictations_changed);
    teacher_pages_->addTab(dictation_editor_, QStringLiteral("Mes dictées"));
    teacher_pages_->hide();
    row->addWidget(teacher_pages_, 1);
}

// Read at each login; a database that cannot be read shows nothing here (the results panel says why).
void TeacherTab::show_conflict_notice() {
    std::size_t conflicts = 0;
    try {
        // If this throws, the count stays 0 and the notice is hidden as if there were no conflict.
        conflicts = conflicting_result_count(context().database);
    } catch (const std::exception&) {
    }
    conflict_notice_->setText(qs(conflict_notice(conflicts)));
    conflict_notice_->setVisible(conflicts > 0);
}

// Puts both login forms in one panel, one above the other, with a single message label below that
// serves them both. show_login_form() then leaves one of the two visible.
QFrame* TeacherTab::build_login_panel() {
    // Inner panels stand out a shade from the tab's container.
    login_panel_ = make_rounded_frame(container(), 8, theme_hex(ThemeRole::panel));
    login_panel_->setObjectName(QStringLiteral("login_panel"));
    login_panel_->setFixedWidth(360);
    auto* login = new QVBoxLayout(login_panel_);
    login->setContentsMargins(30, 24, 30, 24);
    login->setSpacing(10);
    login->addWidget(make_panel_label(login_panel_, QStringLiteral("Accès Professeur"), verdana(16, true)));
    password_login_ = new QWidget(login_panel_);
    auto* usual = new QVBoxLayout(password_login_);
    usual->setContentsMargins(0, 0, 0, 0);
    usual->setSpacing(10);
    usual->addWidget(make_panel_label(password_login_, QStringLiteral("Mot de passe :"), verdana(11)));
    teacher_password_entry_ = make_masked_entry(password_login_, QStringLiteral("teacher_password_entry"));
    teacher_password_entry_->setFixedWidth(300);
    usual->addWidget(teacher_password_entry_);
    // Entrée logs in, as the button does.
    connect(teacher_password_entry_, &QLineEdit::returnPressed, this, [this] { teacher_login(); });
    teacher_login_btn_ = new QPushButton(QStringLiteral("Connexion \U0001F511"), password_login_);
    teacher_login_btn_->setObjectName(QStringLiteral("teacher_login_btn"));
    teacher_login_btn_->setFixedWidth(300);
    connect(teacher_login_btn_, &QPushButton::clicked, this, [this] { teacher_login(); });
    usual->addWidget(teacher_login_btn_);
    login->addWidget(password_login_);
    login->addWidget(build_first_password_form(login_panel_));
    teacher_error_label_ = make_panel_label(login_panel_, QString(), verdana(11));
    teacher_error_label_->setObjectName(QStringLiteral("teacher_error_label"));
    teacher_error_label_->setWordWrap(true);
    set_tone(teacher_error_label_, StatusTone::error);
    login->addWidget(teacher_error_label_);
    login->addStretch(1);
    // Has to come after both forms are built, as it sets the visibility of each.
    show_login_form();
    return login_panel_;
}

// Entrée in the first entry only moves to the second, because the check needs both; Entrée in the
// second submits, as the button does.
QWidget* TeacherTab::build_first_password_form(QWidget* parent) {
    first_password_form_ = new QWidget(parent);
    first_password_form_->setObjectName(QStringLiteral("first_password_form"));
    auto* form = new QVBoxLayout(first_password_form_);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(8);
    QLabel* why = make_panel_label(
        first_password_form_,
        QStringLiteral("Premier accès : aucun mot de passe professeur n'est encore défini. Choisissez-en un "
                       "(au moins %1 caractères) ; il sera demandé à chaque connexion.")
            .arg(MIN_TEACHER_PASSWORD_LENGTH),
        verdana(11));
    why->setWordWrap(true);
    form->addWidget(why);
    form->addWidget(make_panel_label(first_password_form_, QStringLiteral("Nouveau mot de passe :"), verdana(11)));
    first_password_entry_ = make_masked_entry(first_password_form_, QStringLiteral("first_password_entry"));
    first_password_entry_->setFixedWidth(300);
    form->addWidget(first_password_entry_);
    form->addWidget(make_panel_label(first_password_form_, QStringLiteral("Confirmer :"), verdana(11)));
    first_password_confirm_ = make_masked_entry(first_password_form_, QStringLiteral("first_password_confirm"));
    first_password_confirm_->setFixedWidth(300);
    form->addWidget(first_password_confirm_);
    connect(first_password_entry_, &QLineEdit::returnPressed, this,
            [this] { first_password_confirm_->setFocus(Qt::OtherFocusReason); });
    connect(first_password_confirm_, &QLineEdit::returnPressed, this, [this] { choose_first_password(); });
    auto* save = new QPushButton(QStringLiteral("Enregistrer et se connecter"), first_password_form_);
    save->setObjectName(QStringLiteral("first_password_btn"));
    save->setFixedWidth(300);
    connect(save, &QPushButton::clicked, this, [this] { choose_first_password(); });
    form->addWidget(save);
    return first_password_form_;
}

// Asked anew at each call, so the right form appears even when the password was set since the last
// one.
void TeacherTab::show_login_form() {
    const bool first = context().teacher_access->needs_first_password();
    password_login_->setVisible(!first);
    first_password_form_->setVisible(first);
}

// The tone is set again each time because open_area() and lock_area() leave the same label in
// other colours.
void TeacherTab::show_login_error(const QString& message) {
    teacher_error_label_->setText(message);
    set_tone(teacher_error_label_, StatusTone::error);
}

// Runs in three steps: the two entries are compared and checked, the password is handed to the
// teacher access, then the area opens. Any failure returns before open_area(), so the area stays
// locked.
void TeacherTab::choose_first_password() {
    TeacherAccess& access = *context().teacher_access;
    // Both texts are copied out before the entries are cleared below; the copy is what gets
    // stored.
    const std::string password = first_password_entry_->text().toStdString();
    const std::string refusal = new_password_refusal(password, first_password_confirm_->text().toStdString());
    // Typed blind: after a refusal both are typed again rather than mended.
    first_password_entry_->clear();
    first_password_confirm_->clear();
    first_password_entry_->setFocus(Qt::OtherFocusReason);
    if (!refusal.empty()) {
        show_login_error(qs(refusal));
        return;
    }
    try {
        if (!access.choose_first_password(password)) {
            show_login_form(); // a password is in force already: the usual login asks for it
            return;
        }
    } catch (const std::exception& e) {
        std::cerr << "[ERREUR MOT DE PASSE] " << e.what() << std::endl;
        show_login_error(QStringLiteral("Le mot de passe n'a pas été enregistré : ") + qs(french_failure(e)));
        return;
    }
    // Switches the hidden login panel to the usual form, now that a password exists.
    show_login_form();
    open_area();
    Q_EMIT status_changed(QStringLiteral("Mot de passe professeur enregistré."), false);
}

// Only the opened case leaves the switch and reaches open_area(); the others return with a message
// under the form. An empty try leaves the entry alone, while a wrong or too early one empties it.
void TeacherTab::teacher_login() {
    // Taken as typed: a trailing space makes another password.
    switch (context().teacher_access->log_in(teacher_password_entry_->text().toStdString())) {
    case TeacherAccess::Login::nothing_typed:
        show_login_error(QStringLiteral("Entrez le mot de passe."));
        return;
    case TeacherAccess::Login::refused:
        // Emptied, so the next try is typed afresh rather than appended to the wrong one.
        teacher_password_entry_->clear();
        show_login_error(QStringLiteral("Mot de passe incorrect."));
        return;
    case TeacherAccess::Login::too_soon:
        teacher_password_entry_->clear();
        show_login_error(QString::fromStdString(context().teacher_access->login_wait_message()));
        return;
    case TeacherAccess::Login::opened:
        break;
    }
    open_area();
}

// Shared by both logins, and called only once the teacher access has accepted or stored a
// password; it checks nothing itself. lock_area() is its counterpart, so what is shown or enabled
// here needs its reverse there.
void TeacherTab::open_area() {
    teacher_error_label_->setText(QStringLiteral("Connexion réussie."));
    set_text_color(teacher_error_label_, ThemeRole::notice);
    login_panel_->hide();
    results_panel_->show();
    teacher_pages_->show();
    // The editor and the results are read again at each login, so changes made while the area was
    // locked show up.
    dictation_editor_->reload();
    results_panel_->set_buttons_enabled(true);
    results_panel_->load_results();
    show_conflict_notice();
    try {
        // Set before the countdown starts: while it is stopped set_delay() only stores the value,
        // and start() below then counts the whole of it.
        set_lock_minutes(read_teacher_lock_minutes(context().database));
    } catch (const std::exception& e) {
        std::cerr << "[ERREUR RÉGLAGES] " << e.what() << std::endl; // the delay in force stays
    }
    auto_lock_->start();
    // Sent last, when the pages are filled and the countdown runs.
    Q_EMIT logged_in();
}

// Values outside the allowed range are brought to its nearest end. On an open area the new delay
// counts from the last input: cut from 10 to 5 min after 8 min without input, it locks almost at
// once.
void TeacherTab::set_lock_minutes(int minutes) {
    lock_minutes_ = std::clamp(minutes, TEACHER_LOCK_MIN_MINUTES, TEACHER_LOCK_MAX_MINUTES);
    auto_lock_->set_delay(std::chrono::minutes(lock_minutes_));
}

void TeacherTab::watch_input_of(QWidget* widget) {
    auto_lock_->watch(widget);
}

// isVisibleTo() tells which form would show with the panel, so the choice is right even while the
// tab itself is not on screen.
void TeacherTab::focus_login() {
    if (login_panel_->isVisible() || !context().teacher_access->is_open()) {
        (first_password_form_->isVisibleTo(login_panel_) ? first_password_entry_ : teacher_password_entry_)
            ->setFocus(Qt::OtherFocusReason);
    }
}

// The teacher's own way out: no reason is shown under the login, and logged_out() is sent rather
// than auto_locked().
void TeacherTab::teacher_logout() {
    lock_area(QString());
    Q_EMIT logged_out();
}

// Sends neither logged_out() nor auto_locked(): each caller adds the one that fits, which is how
// the window tells a logout from a lock.
void TeacherTab::lock_area(const QString& why) {
    // Stopped first, so no idle() or hidden() can come in while the area closes.
    auto_lock_->stop();
    // A login that succeeded leaves its password in the entry, so it is emptied before the panel
    // shows again.
    teacher_password_entry_->clear();
    teacher_error_label_->setText(why);
    set_tone(teacher_error_label_, StatusTone::info);
    results_panel_->hide();
    teacher_pages_->hide();
    conflict_notice_->hide();
    results_panel_->set_buttons_enabled(false);
    context().teacher_access->log_out();
    show_login_form();
    login_panel_->show();
    // What the status line said of the results is not the locked area's to show any more.
    Q_EMIT status_changed(why, false);
}

} // namespace velora
