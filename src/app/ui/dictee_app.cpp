// The window's assembly: the shared context, the header, the six tabs and the status line, and
// what the tabs tell each other through it.
#include "app/ui/dictee_app.h"

#include "app/ui/shared_context_factory.h"
#include "app/ui/start_sequence.h"
#include "app/ui/startup_prefetch.h"
#include "app/ui/window_icon.h"
#include "base/constants.h"
#include "base/french_errors.h"
#include "base/ui/dialogs.h"
#include "base/ui/qt_text.h"
#include "base/ui/tab_titles.h"
#include "base/ui/theme.h"
#include "base/ui/ui_poster.h"
#include "correction/result_recording.h"
#include "dictation/live_settings.h"
#include "dictation/playback.h"
#include "dictation/ui/student_tab.h"
#include "maintenance/ui/display_options.h"
#include "maintenance/ui/settings_tab.h"
#include "revision/ui/about_tab.h"
#include "revision/ui/revision_tab.h"
#include "revision/ui/support_tab.h"
#include "store/database.h"
#include "store/settings_store.h"
#include "teacher/teacher_access.h"
#include "teacher/ui/teacher_tab.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace velora {

namespace {

// The start's init_db, offering to set a damaged file aside (default No) and start with a new
// one. The damaged file is renamed, never deleted or changed; on No nothing changes and start-up
// ends. Any other failure ends start-up with a French text naming the file.
void init_db_at_start(StartSequence& steps, const DatabaseFile& database, Dialogs& dialogs) {
    const std::filesystem::path& db_path = database.path;
    try {
        steps.make_database();
        return;
    } catch (const std::exception& e) {
        print_original_error("SQLite", path_to_utf8(db_path) + " : " + e.what());
        if (!is_damaged_database(e)) {
            throw std::runtime_error(database_failure_text(db_path, e));
        }
        const std::filesystem::path aside = damaged_database_name(db_path, std::chrono::system_clock::now());
        const bool set_aside = dialogs.ask_yes_no(
            nullptr, QStringLiteral("Base de données endommagée"),
            qs("Le fichier des résultats « " + path_to_utf8(db_path) +
               " » est endommagé : Velora Zivov ne peut pas le lire.\n\nSi vous en avez une sauvegarde, répondez "
               "Non, puis remettez-la à sa place avant de relancer le programme.\n\nSinon, mettre ce fichier de côté "
               "sous le nom « " +
               path_to_utf8(aside.filename()) +
               " » (il est gardé tel quel) et démarrer avec une base de données neuve ? Les résultats déjà "
               "enregistrés ne seront plus affichés."));
        if (!set_aside) {
            throw StartupDeclined(database_failure_text(db_path, e));
        }
        set_aside_damaged_database(db_path, aside);
        std::cout << "[BASE DE DONNÉES MISE DE CÔTÉ] " << path_to_utf8(aside) << std::endl;
    }
    open_results_database(database);
}

} // namespace

DicteeApp::DicteeApp(AppContext context) : context_(std::move(context)), poster_(std::make_shared<UiPoster>(this)) {
    const std::shared_ptr<StartSequence> steps = start_steps(context_);
    acquire_lock(*steps);
    try {
        build_after_lock(*steps);
    } catch (...) {
        // A start-up that cannot go on gives the lock back before the failure reaches main.
        release_lock();
        throw;
    }
}

void DicteeApp::build_after_lock(StartSequence& steps) {
    init_db_at_start(steps, DatabaseFile(paths().db_path, context_.db_busy_timeout), *context_.dialogs);

    setWindowTitle(qs(APP_NAME));
    resize(1150, 760);
    setMinimumSize(1000, 650);

    shared_ = make_shared_context(context_, steps.settings(), poster_,
                                  [this](const QString& message, bool is_error) { set_status(message, is_error); });
    // The rest is the window's own: the read-ahead ends here (with the catalogue listed, if it had begun).
    steps.finish();
    context_.prefetch.reset();
    _build_ui();
    load_classes();
    // Last, so that an icon decoded meanwhile is ready.
    setWindowIcon(context_.window_icon_images.valid() ? icon_from_images(context_.window_icon_images.get())
                                                      : QIcon(window_icon_file()));
    context_.window_icon_images = {};
}

DicteeApp::~DicteeApp() {
    poster_->detach();
    release_lock();
}

void DicteeApp::acquire_lock(StartSequence& steps) {
    LockAcquisition result = steps.take_lock();
    switch (result.outcome) {
    case LockAcquisition::Outcome::acquired:
        lock_file = std::move(result.lock);
        return;
    case LockAcquisition::Outcome::already_running:
        context_.dialogs->show_error(nullptr, QStringLiteral("Application en cours"),
                                     QStringLiteral("DicteeApp est déjà en cours d'exécution."));
        break;
    case LockAcquisition::Outcome::failed:
        context_.dialogs->show_error(nullptr, QStringLiteral("Erreur"),
                                     QStringLiteral("Impossible d'acquérir le verrou : ") +
                                         QString::fromStdString(result.message));
        break;
    }
    // A refused start ends here and now: no window, no exit hook, nothing else.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(1);
}

void DicteeApp::release_lock() {
    lock_file.release();
}

LiveReadingSettings& DicteeApp::live_settings() const {
    return *shared_->live_settings;
}

TeacherAccess& DicteeApp::teacher_access() const {
    return *shared_->teacher_access;
}

void DicteeApp::_build_ui() {
    window_layout_ = new QVBoxLayout(this);
    window_layout_->setContentsMargins(10, 0, 10, 4);
    window_layout_->setSpacing(6);
    _build_header(window_layout_);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tabs_"));
    tabs_->resize(1120, 600);
    tabs_->setDocumentMode(false);
    window_layout_->addWidget(tabs_, 1);
    _build_tabs();

    status_bar_ = new QLabel(QStringLiteral("Bienvenue dans les dictées de Velora"), this);
    status_bar_->setObjectName(QStringLiteral("status_bar"));
    status_bar_->setFixedHeight(28);
    status_bar_->setTextFormat(Qt::PlainText); // file names and library messages are never markup
    status_bar_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    status_bar_->setAttribute(Qt::WA_TranslucentBackground);
    set_tone(status_bar_, StatusTone::info);
    window_layout_->addWidget(status_bar_);

    tabs_->setCurrentIndex(0);
}

void DicteeApp::_build_header(QVBoxLayout* layout) {
    QFrame* header = make_rounded_frame(this, 0);
    header->setObjectName(QStringLiteral("header"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(14);

    auto* title = new QLabel(QStringLiteral("\U0001F393 Velora Zivov"), header);
    title->setObjectName(QStringLiteral("header_title"));
    title->setFont(verdana(22, true));
    set_text_color(title, ThemeRole::heading);

    auto* subtitle = new QLabel(QStringLiteral("Écoutez. Écrivez. Maîtrisez ..."), header);
    subtitle->setObjectName(QStringLiteral("header_subtitle"));
    subtitle->setFont(verdana(11));
    set_text_color(subtitle, QString::fromLatin1(THEME_TEXT_COLOR));

    row->addWidget(title);
    row->addWidget(subtitle, 0, Qt::AlignVCenter);
    row->addStretch(1);
    layout->addWidget(header);
}

namespace {

// The tabs' places in the tab bar.
enum TabPlace : int { student_place, revision_place, teacher_place, settings_place, support_place, about_place };

QString tab_title(int place) {
    switch (place) {
    case student_place:
        return student_tab_title();
    case revision_place:
        return revision_tab_title();
    case teacher_place:
        return teacher_tab_title();
    case settings_place:
        return settings_tab_title();
    case support_place:
        return coffee_tab_title();
    default:
        return about_tab_title();
    }
}

} // namespace

// The student tab, shown at start, is built now; the others get a blank placeholder under their
// title, so the tab bar, its order and Ctrl+Tab are the same from the start.
void DicteeApp::_build_tabs() {
    student_tab_ = new StudentTab(shared_, page_parent());
    // Each tab added lays the whole hidden tab bar out again, measuring every title (colour emoji
    // included, decoded again each time): the titles go in once all tabs are there, and the bar
    // is laid out once, when the window shows.
    tabs_->addTab(student_tab_, QString());
    for (int place = revision_place; place < static_cast<int>(placeholders_.size()); ++place) {
        auto* placeholder = new QWidget(page_parent());
        placeholder->setObjectName(QStringLiteral("tab_placeholder"));
        placeholders_[place] = placeholder;
        tabs_->addTab(placeholder, QString());
    }
    for (int place = student_place; place < tabs_->count(); ++place) {
        tabs_->setTabText(place, tab_title(place));
    }
    connect_tab(student_place, student_tab_);
    // A tab brought to the front (a click, Ctrl+Tab, the window itself) gets its page then.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { ensure_tab(index); });
}

// The tab view's page stack. A page made under it from the start is styled once, as it is built:
// one reparented into it afterwards would have the style sheet applied again to every widget in it
// (a third of the student tab's cost).
QWidget* DicteeApp::page_parent() const {
    auto* stack = tabs_->findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly);
    return stack != nullptr ? static_cast<QWidget*>(stack) : tabs_;
}

TabPage* DicteeApp::make_tab_page(int index) {
    switch (index) {
    case revision_place:
        return revision_tab_ = new RevisionTab(shared_, page_parent());
    case teacher_place:
        return teacher_tab_ = new TeacherTab(shared_, page_parent());
    case settings_place:
        return settings_tab_ = new SettingsTab(shared_, page_parent());
    case support_place:
        return support_tab_ = new SupportTab(shared_, page_parent());
    default:
        return about_tab_ = new AboutTab(shared_, page_parent());
    }
}

TabPage* DicteeApp::ensure_tab(int index) {
    if (index < 0 || index >= static_cast<int>(placeholders_.size())) {
        return nullptr;
    }
    if (QWidget* placeholder = placeholders_[index]) {
        placeholders_[index] = nullptr;
        TabPage* page = make_tab_page(index);
        // The page goes in front of its placeholder, which then leaves: the page shown stays the
        // same unless it was the placeholder, and no other page is shown meanwhile.
        const QSignalBlocker blocker(tabs_);
        const bool current = tabs_->currentIndex() == index;
        tabs_->insertTab(index, page, tab_title(index));
        if (current) {
            tabs_->setCurrentIndex(index);
        }
        tabs_->removeTab(index + 1);
        delete placeholder;
        connect_tab(index, page);
    }
    switch (index) {
    case student_place:
        return student_tab_;
    case revision_place:
        return revision_tab_;
    case teacher_place:
        return teacher_tab_;
    case settings_place:
        return settings_tab_;
    case support_place:
        return support_tab_;
    default:
        return about_tab_;
    }
}

void DicteeApp::build_every_tab() {
    for (int place = 0; place < static_cast<int>(placeholders_.size()); ++place) {
        ensure_tab(place);
    }
}

bool DicteeApp::tab_built(int index) const {
    return index >= 0 && index < static_cast<int>(placeholders_.size()) && placeholders_[index] == nullptr;
}

TeacherTab* DicteeApp::teacher_tab() {
    return qobject_cast<TeacherTab*>(ensure_tab(teacher_place));
}

// What joins a page just built to the window and to the tabs built before it; a tab built later
// reads what it needs from the shared context when it is made (the teacher area's state above all).
void DicteeApp::connect_tab(int index, TabPage* page) {
    connect(page, &TabPage::status_changed, this, &DicteeApp::set_status);
    if (index == teacher_place) {
        connect(teacher_tab_, &TeacherTab::logged_out, this, [this] {
            if (settings_tab_ != nullptr) {
                settings_tab_->set_teacher_area_open(false);
            }
            tabs_->setCurrentWidget(student_tab_);
        });
        connect(teacher_tab_, &TeacherTab::dictations_changed, this, [this] { load_classes(); });
        connect(teacher_tab_, &TeacherTab::logged_in, this, [this] {
            if (settings_tab_ != nullptr) {
                settings_tab_->set_teacher_area_open(true);
            }
        });
        // Locked by itself, the area stays on the tab in front: the teacher tab says why.
        connect(teacher_tab_, &TeacherTab::auto_locked, this, [this] {
            if (settings_tab_ != nullptr) {
                settings_tab_->set_teacher_area_open(false);
            }
        });
        watch_teacher_input();
    }
    if (index != settings_place) {
        return;
    }
    watch_teacher_input();
    connect(settings_tab_, &SettingsTab::teacher_lock_changed, this, [this](int minutes) {
        if (teacher_tab_ != nullptr) {
            teacher_tab_->set_lock_minutes(minutes);
        }
    });
    connect(settings_tab_, &SettingsTab::teacher_login_requested, this, [this] {
        if (TeacherTab* tab = teacher_tab()) {
            tabs_->setCurrentWidget(tab);
            tab->focus_login();
        }
    });
    settings_tab_->set_class_list_source(
        [tab = student_tab_] { return tab ? tab->classes() : std::vector<std::string>(); });
    connect(settings_tab_, &SettingsTab::predownload_started, this, [this] { show_predownload_progress_bar(); });
    connect(settings_tab_, &SettingsTab::predownload_progress, this, [this](int attempted, int total) {
        if (preddownload_progress_ != nullptr) {
            preddownload_progress_->setMaximum(total);
            preddownload_progress_->setValue(attempted);
        }
    });
    connect(settings_tab_, &SettingsTab::predownload_finished, this, [this] {
        delete preddownload_progress_;
        preddownload_progress_ = nullptr;
    });
    connect(settings_tab_, &SettingsTab::content_updated, this, [this] { refresh_after_update(); });
    connect(settings_tab_->display_options(), &DisplayOptions::dyslexia_font_changed, student_tab_,
            &StudentTab::set_dyslexia_font);
}

// The teacher's input in the settings tab keeps the teacher area open, as in the teacher tab.
void DicteeApp::watch_teacher_input() {
    if (teacher_tab_ != nullptr && settings_tab_ != nullptr) {
        teacher_tab_->watch_input_of(settings_tab_);
    }
}

void DicteeApp::show_predownload_progress_bar() {
    // A child of the window itself, not of the tab, so it shows whichever tab is open; just above
    // the status line, at the window's right edge.
    preddownload_progress_ = new QProgressBar(this);
    preddownload_progress_->setObjectName(QStringLiteral("preddownload_progress"));
    preddownload_progress_->setOrientation(Qt::Horizontal);
    preddownload_progress_->setFixedWidth(400);
    preddownload_progress_->setTextVisible(false);
    preddownload_progress_->setRange(0, 1);
    preddownload_progress_->setValue(0);
    window_layout_->insertWidget(window_layout_->indexOf(status_bar_), preddownload_progress_, 0, Qt::AlignRight);
}

void DicteeApp::refresh_after_update() {
    // A catalogue that cannot be listed leaves the class menu as it was; the other two refreshes
    // still follow.
    try {
        load_classes();
    } catch (const std::exception& e) {
        std::cout << "[ERREUR RAFRAÎCHISSEMENT CLASSES] " << e.what() << std::endl;
        set_status(QStringLiteral("Erreur lecture des classes : ") + QString::fromUtf8(e.what()), true);
    }
    load_pdf_list();
    update_coffee_tab();
}

void DicteeApp::set_status(const QString& message, bool is_error) {
    status_bar_->setText(message);
    set_tone(status_bar_, is_error ? StatusTone::error : StatusTone::info);
}

void DicteeApp::load_classes() {
    if (student_tab_ != nullptr) {
        student_tab_->load_classes();
    }
}

void DicteeApp::load_pdf_list() {
    if (auto* tab = qobject_cast<RevisionTab*>(ensure_tab(revision_place))) {
        tab->load_pdf_list();
    }
}

void DicteeApp::update_coffee_tab() {
    if (auto* tab = qobject_cast<SupportTab*>(ensure_tab(support_place))) {
        tab->update_coffee_tab();
    } else {
        set_status(QStringLiteral("Avertissement : L'onglet Café n'est pas encore initialisé."));
    }
}

void DicteeApp::on_close() {
    if (closed_) {
        return;
    }
    closed_ = true;
    if (student_tab_ != nullptr) {
        student_tab_->keep_typing_on_close();
    }
    // A reading under way stops too, not only at the process's end.
    shared_->audio_output->stop(student_tab_ ? student_tab_->reading_token() : nullptr, true);
    release_lock();
    poster_->detach();
}

void DicteeApp::closeEvent(QCloseEvent* event) {
    on_close();
    event->accept();
}

} // namespace velora
