/*
 * Builds the settings page and turns what the user does on it into stored settings, started runs
 * or status messages. Reading controls share one path: a pick becomes text, store_and_use reads
 * it, stores it and puts it in use, and on failure the control is set back from the live settings.
 * The lock delay goes to the database by its own functions and is announced by a signal.
 * Pre-generation and content update run in two runner objects, made before the panels, whose
 * signals drive the shared status label or are passed on. Everything reserved to the teacher sits
 * under one widget, which set_teacher_area_open enables while hiding the banner, or the reverse.
 */
#include "maintenance/ui/settings_tab.h"

#include "maintenance/ui/display_options.h"
#include "maintenance/ui/predownload_runner.h"
#include "maintenance/ui/update_runner.h"

#include "base/constants.h"
#include "base/ui/dialogs.h"
#include "base/ui/qt_text.h"
#include "base/ui/separator_bar.h"
#include "base/ui/theme.h"
#include "dictation/audio_cache.h"
#include "dictation/live_settings.h"
#include "store/marking_scheme.h"
#include "store/reading_settings.h"
#include "teacher/teacher_access.h"
#include "teacher/ui/password_change.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <array>
#include <optional>

namespace velora {

namespace {

// These two texts are both the menu's choices and the values _save_review compares against, so the
// menu and the comparison must keep using the same constants. A text other than the first reads as
// forbidden.
const QString REVIEW_ALLOWED_LABEL = QStringLiteral("autorisée");
const QString REVIEW_FORBIDDEN_LABEL = QStringLiteral("interdite");

// With size left at 0 the label keeps its inherited font, and bold is then ignored, because both
// are applied in the same setFont call.
QLabel* add_label(QWidget* parent, QVBoxLayout* layout, const QString& text, int size = 0, bool bold = false) {
    auto* label = new QLabel(text, parent);
    if (size > 0) {
        label->setFont(verdana(size, bold));
    }
    layout->addWidget(label);
    return label;
}

// The values are plain texts and the handlers receive the picked text, not an index, so the
// choices can be reordered without touching the code that saves them. What matters is that each
// text is spelled the same way when it is listed, shown and read back.
QComboBox* add_menu(QWidget* parent, QVBoxLayout* layout, const QString& name, const QStringList& values) {
    auto* menu = new QComboBox(parent);
    menu->setObjectName(name);
    menu->addItems(values);
    menu->setFixedWidth(220);
    layout->addWidget(menu, 0, Qt::AlignLeft);
    return menu;
}

// Shows `value` in an option menu. A value outside the choices is shown as the menu's text
// without becoming one of its choices.
void show_menu_value(QComboBox* menu, const QString& value) {
    // findText gives -1 when no choice matches, and index -1 is what makes a QComboBox show its
    // placeholder. With the choices 1 to 4, the value 3 selects index 2, while 6 gives -1 and
    // appears as placeholder text. Setting the index from code does not emit textActivated, so
    // this can run inside a failed save without starting another one.
    const int index = menu->findText(value);
    // The placeholder is emptied when the value is found, so an earlier out-of-list value does not
    // linger in the menu.
    menu->setPlaceholderText(index < 0 ? value : QString());
    menu->setCurrentIndex(index);
}

// A code that matches no language is shown under the name of the first entry, so LANGUAGES must
// not be empty. Only the display is affected: the live settings keep the unknown code until a pick
// is stored.
QString display_name_of(const std::string& code) {
    for (const Language& language : LANGUAGES) {
        if (language.code == code) {
            return qs(language.display_name);
        }
    }
    return qs(LANGUAGES.front().display_name);
}

// The settings in use with one of them read from `text`, stored, then put in use; nullopt, and
// nothing changed, when the text does not read or cannot be stored.
std::optional<ReadingSettings> store_and_use(const DatabaseFile& database, LiveReadingSettings& live,
                                             ReadingSetting setting, const std::string& text) {
    // The text is applied to a copy of the settings in use, so the live settings stay as they are
    // until the very end. A text that cannot be read stops here, before the database is touched.
    const std::optional<ReadingSettings> next = with_setting_text(live.snapshot(), setting, text);
    if (!next) {
        return std::nullopt;
    }
    try {
        // Storing comes before applying. If the database throws, the live settings still hold the
        // old value, and the callers rely on that to put their control back to what is really in
        // force.
        store_reading_setting(database, setting, *next);
    } catch (const std::exception&) {
        // The exception ends here and callers see the same nullopt as for an unreadable text, so
        // they show one error message for both cases.
        return std::nullopt;
    }
    live.apply(*next);
    return next;
}

} // namespace

// The order of construction matters: the banner and the teacher section must both exist before
// set_teacher_area_open runs on the last line, and the section must exist before the two panels,
// which take it as their parent.
SettingsTab::SettingsTab(std::shared_ptr<const SharedContext> shared, QWidget* parent)
    : TabPage(std::move(shared), QStringLiteral("settings_container"), parent) {
    setObjectName(QStringLiteral("settings_tab"));
    // The parameter was moved into the base class, so from here on the context is reached through
    // shared_context() and context(), not through shared. Both runners get this tab as their
    // parent.
    predownload_ = new PredownloadRunner(shared_context(), this);
    connect(predownload_, &PredownloadRunner::started, this, &SettingsTab::_predownload_started);
    // Progress is passed straight from signal to signal, with no work in the tab. Start and finish
    // go through slots instead, because the button and the status label have to change too.
    connect(predownload_, &PredownloadRunner::progress, this, &SettingsTab::predownload_progress);
    connect(predownload_, &PredownloadRunner::finished, this, &SettingsTab::_predownload_finished);
    update_ = new UpdateRunner(shared_context(), this);
    connect(update_, &UpdateRunner::status, this, &SettingsTab::_show_update_status);
    connect(update_, &UpdateRunner::content_updated, this, &SettingsTab::content_updated);

    auto* page = new QVBoxLayout(container());
    page->setContentsMargins(12, 12, 12, 12);
    page->setSpacing(10);
    page->addWidget(build_lock_banner());
    // The pupil's display options, outside the teacher's section.
    display_options_ = new DisplayOptions(context().database, container());
    connect(display_options_, &DisplayOptions::status_changed, this, &TabPage::status_changed);
    page->addWidget(display_options_);

    // Everything a pupil must not change sits in this one widget, so disabling it covers every
    // control in it, later ones included. Pupil-side options go outside it.
    teacher_section_ = new QWidget(container());
    teacher_section_->setObjectName(QStringLiteral("settings_teacher_section"));
    // Locked controls look locked, check boxes included.
    teacher_section_->setStyleSheet(
        QStringLiteral("QCheckBox:disabled { color: %1; }").arg(theme_hex(ThemeRole::muted)));
    auto* row = new QHBoxLayout(teacher_section_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(build_reading_panel());
    row->addWidget(new SeparatorBar(teacher_section_, QStringLiteral("vertical")));
    // The stretch of 1 gives this panel the width left over by the reading panel, which is fixed
    // at 420 pixels.
    row->addWidget(build_maintenance_panel(), 1);
    page->addWidget(teacher_section_, 1);
    // The starting state is read from the teacher access, and a context without one starts locked.
    // Later changes arrive only through calls to set_teacher_area_open.
    set_teacher_area_open(context().teacher_access && context().teacher_access->is_open());
}

// The banner is a child of the container and not of the teacher section. Inside the section it
// would be disabled along with it, and its login button would not respond just when it is needed.
QWidget* SettingsTab::build_lock_banner() {
    lock_banner_ = make_rounded_frame(container(), 8, theme_hex(ThemeRole::warning_panel));
    lock_banner_->setObjectName(QStringLiteral("settings_lock_banner"));
    auto* row = new QHBoxLayout(lock_banner_);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    auto* text = new QLabel(
        QStringLiteral("Réservé à l'enseignant : connectez-vous dans l'onglet « Mode Professeur »."), lock_banner_);
    text->setObjectName(QStringLiteral("settings_lock_label"));
    text->setFont(verdana(12, true));
    text->setWordWrap(true);
    text->setAttribute(Qt::WA_TranslucentBackground);
    set_text_color(text, ThemeRole::warning_text);
    row->addWidget(text, 1);
    auto* go = new QPushButton(QStringLiteral("Aller au Mode Professeur \U0001F511"), lock_banner_);
    go->setObjectName(QStringLiteral("settings_login_btn"));
    connect(go, &QPushButton::clicked, this, [this] { Q_EMIT teacher_login_requested(); });
    row->addWidget(go, 0, Qt::AlignVCenter);
    return lock_banner_;
}

// Disabling the section reaches every control under it. Qt remembers a child that was disabled on
// its own, so a pre-generation button switched off during a run stays off when the area is locked
// and opened again. Locking does not stop a run that is under way.
void SettingsTab::set_teacher_area_open(bool open) {
    teacher_section_->setEnabled(open);
    lock_banner_->setVisible(!open);
}

void SettingsTab::set_class_list_source(std::function<std::vector<std::string>()> classes) {
    predownload_->set_class_list_source(std::move(classes));
}

// The name is looked for in three places, in this order: the name set in the configuration, the
// audio cache's speech object, then the name of the configured engine. The last one needs no
// cache, so a context without one still gets a label.
QString SettingsTab::speech_short_name() const {
    const SpeechConfig& speech = context().config.speech;
    if (!speech.name.empty()) {
        return qs(speech.name);
    }
    if (context().audio_cache) {
        return qs(context().audio_cache->speech().short_name());
    }
    return qs(speech_engine_name(speech.engine));
}

// The reading settings, each shown as in use and stored at the teacher's pick.
QWidget* SettingsTab::build_reading_panel() {
    // The live settings are dereferenced without a test here and in the save handlers, so the
    // context must carry them before this tab is built. The audio cache and the teacher access, by
    // contrast, may be absent.
    const LiveReadingSettings& live = *context().live_settings;
    QFrame* left = make_rounded_frame(teacher_section_, 8, theme_hex(ThemeRole::window));
    left->setObjectName(QStringLiteral("settings_left_panel"));
    left->setFixedWidth(420);
    auto* lv = new QVBoxLayout(left);
    lv->setContentsMargins(16, 16, 16, 16);
    lv->setSpacing(8);
    add_label(left, lv, QStringLiteral("Lecture / Audio"), 14, true);

    QStringList pauses;
    for (int p : PAUSE_OPTIONS) {
        // The choices are written with QString::number, as is the value shown just below. The two
        // must format alike, or findText would miss a pause that is in the list.
        pauses << QString::number(p);
    }
    add_label(left, lv, QStringLiteral("Pause après chaque relecture (s):"));
    pause_menu_ = add_menu(left, lv, QStringLiteral("pause_menu"), pauses);
    show_menu_value(pause_menu_, QString::number(live.pause_seconds()));
    // textActivated fires for the user's own picks and not for changes made by code, so showing a
    // value never saves it. It also fires when the current choice is picked again.
    connect(pause_menu_, &QComboBox::textActivated, this, [this](const QString& val) { _save_pause(val); });

    add_label(left, lv, QStringLiteral("Répétitions par phrase:"));
    reps_menu_ = add_menu(left, lv, QStringLiteral("reps_menu"),
                          {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    show_menu_value(reps_menu_, QString::number(live.read_repetitions()));
    connect(reps_menu_, &QComboBox::textActivated, this, [this](const QString& val) { _save_reps(val); });

    QStringList names;
    for (const Language& language : LANGUAGES) {
        names << qs(language.display_name);
    }
    lang_label_ = add_label(left, lv, QStringLiteral("Accent/Langue ") + speech_short_name() + QStringLiteral(":"));
    lang_label_->setObjectName(QStringLiteral("lang_label"));
    lang_menu_ = add_menu(left, lv, QStringLiteral("lang_menu"), names);
    // The menu lists display names while the setting holds a code, so the value is translated here
    // and translated back in _save_lang.
    show_menu_value(lang_menu_, display_name_of(live.lang_code()));
    connect(lang_menu_, &QComboBox::textActivated, this, [this](const QString& name) { _save_lang(name); });

    lv->addSpacing(6);
    slow_check_ = new QCheckBox(QStringLiteral("Lecture lente (slow)"), left);
    slow_check_->setObjectName(QStringLiteral("slow_check"));
    slow_check_->setChecked(live.slow());
    // clicked, not toggled: only the teacher's own toggles are saved, not the reset after a failure.
    connect(slow_check_, &QCheckBox::clicked, this, [this] { _save_slow(); });
    lv->addWidget(slow_check_);
    groups_check_ = new QCheckBox(QStringLiteral("Lecture par groupes de mots"), left);
    groups_check_->setObjectName(QStringLiteral("groups_check"));
    groups_check_->setToolTip(
        QStringLiteral("Chaque phrase est lue par morceaux de 2 à 5 mots, avec la pause entre eux."));
    groups_check_->setChecked(live.phrase_groups());
    connect(groups_check_, &QCheckBox::clicked, this, [this] { _save_phrase_groups(); });
    lv->addWidget(groups_check_);
    second_try_check_ = new QCheckBox(QStringLiteral("Deuxième essai"), left);
    second_try_check_->setObjectName(QStringLiteral("second_try_check"));
    second_try_check_->setToolTip(QStringLiteral("Après la correction, l'élève peut reprendre son texte, les mots "
                                                 "faux soulignés, et le faire corriger une seconde fois."));
    second_try_check_->setChecked(live.second_try());
    connect(second_try_check_, &QCheckBox::clicked, this, [this] { _save_second_try(); });
    lv->addWidget(second_try_check_);

    lv->addSpacing(6);
    add_label(left, lv, QStringLiteral("Réécoute à la demande :"));
    review_menu_ = add_menu(left, lv, QStringLiteral("review_menu"), {REVIEW_ALLOWED_LABEL, REVIEW_FORBIDDEN_LABEL});
    review_menu_->setToolTip(QStringLiteral("« interdite » : pendant une évaluation, l'élève ne peut ni répéter une "
                                            "phrase ni revenir à la précédente."));
    show_menu_value(review_menu_, live.review_allowed() ? REVIEW_ALLOWED_LABEL : REVIEW_FORBIDDEN_LABEL);
    connect(review_menu_, &QComboBox::textActivated, this, [this](const QString& label) { _save_review(label); });
    // The marking controls go into this same column, so they must be added before the stretch that
    // follows, which pushes everything above it to the top of the panel.
    build_marking_controls(left, lv);
    lv->addStretch(1);
    return left;
}

// How the correction counts errors: the teacher's "Barème".
void SettingsTab::build_marking_controls(QWidget* panel, QVBoxLayout* layout) {
    layout->addSpacing(14);
    add_label(panel, layout, QStringLiteral("Correction"), 14, true);
    add_label(panel, layout, QStringLiteral("Barème :"));
    // The choices come from marking_scheme_label, the function _save_marking_scheme also compares
    // with. A changed wording therefore stays in step on both sides.
    marking_scheme_menu_ = add_menu(
        panel, layout, QStringLiteral("bareme_menu"),
        {qs(marking_scheme_label(MarkingScheme::standard)), qs(marking_scheme_label(MarkingScheme::demi_fautes))});
    marking_scheme_menu_->setToolTip(QStringLiteral("Demi-fautes : accents, majuscules, ponctuation et traits d’union "
                                                    "comptent pour une demi-faute."));
    show_menu_value(marking_scheme_menu_, qs(marking_scheme_label(context().live_settings->marking_scheme())));
    connect(marking_scheme_menu_, &QComboBox::textActivated, this,
            [this](const QString& label) { _save_marking_scheme(label); });
}

// Pre-generation, content update and the teacher password.
QWidget* SettingsTab::build_maintenance_panel() {
    QFrame* right = make_rounded_frame(teacher_section_, 8, theme_hex(ThemeRole::window));
    right->setObjectName(QStringLiteral("settings_right_panel"));
    auto* rv = new QVBoxLayout(right);
    rv->setContentsMargins(16, 16, 16, 16);
    rv->setSpacing(8);
    add_label(right, rv, QStringLiteral("Préchargement audio & Mise à jours"), 14, true);
    add_label(right, rv, QStringLiteral("Génère tous les MP3 pour fonctionnement hors-ligne."));

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    // This stretch and the matching one after the buttons keep the pair centred in the panel.
    buttons->addStretch(1);
    pred_btn_ = new QPushButton(QStringLiteral("Précharger toutes les dictées"), right);
    pred_btn_->setObjectName(QStringLiteral("pred_btn"));
    pred_btn_->setFixedWidth(260);
    connect(pred_btn_, &QPushButton::clicked, this, [this] { confirm_predownload(); });
    update_button_ = new QPushButton(QStringLiteral("\U0001F501 Mise à jour des dictées"), right);
    update_button_->setObjectName(QStringLiteral("update_button"));
    // The disabled state needs its own rule: the first rule sets a background for every state, so
    // without it a locked button would keep the colour of a working one.
    update_button_->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; }"
                                                 "QPushButton:hover { background-color: %2; }"
                                                 "QPushButton:disabled { background-color: %3; color: %4; }")
                                      .arg(theme_hex(ThemeRole::positive), theme_hex(ThemeRole::positive_hover),
                                           theme_hex(ThemeRole::positive_disabled), theme_hex(ThemeRole::muted)));
    connect(update_button_, &QPushButton::clicked, this, [this] { update_dictations(); });
    buttons->addWidget(pred_btn_);
    buttons->addWidget(update_button_);
    buttons->addStretch(1);
    rv->addLayout(buttons);

    pred_status_ = add_label(right, rv, QStringLiteral("Statut : prêt"));
    pred_status_->setObjectName(QStringLiteral("pred_status"));
    pred_status_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Failures carry their own description, often longer than the panel is wide.
    pred_status_->setWordWrap(true);
    set_tone(pred_status_, StatusTone::info);

    clear_cache_button_ = new QPushButton(QStringLiteral("Vider le cache audio"), right);
    clear_cache_button_->setObjectName(QStringLiteral("clear_cache_button"));
    clear_cache_button_->setToolTip(
        QStringLiteral("Supprime tous les fichiers audio : ils sont refaits à la prochaine lecture."));
    connect(clear_cache_button_, &QPushButton::clicked, this, [this] { clear_audio_cache(); });
    rv->addWidget(clear_cache_button_, 0, Qt::AlignLeft);

    rv->addSpacing(6);
    rv->addWidget(new SeparatorBar(right));
    rv->addSpacing(6);

    rv->addLayout(build_lock_delay_row(right));
    rv->addSpacing(6);

    auto* password_form = new PasswordForm(shared_context(), right);
    connect(password_form, &PasswordForm::status_changed, this, &TabPage::status_changed);
    rv->addWidget(password_form);
    rv->addStretch(1);
    return right;
}

// "Verrouillage après … min": how long the teacher area stays open without the teacher's input.
QHBoxLayout* SettingsTab::build_lock_delay_row(QWidget* panel) {
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    row->addWidget(new QLabel(QStringLiteral("Verrouillage après"), panel));
    lock_delay_spin_ = new QSpinBox(panel);
    lock_delay_spin_->setObjectName(QStringLiteral("lock_delay_spin"));
    // The range is set before the value, because a QSpinBox pulls a value into the range it has at
    // that moment. A stored delay outside the limits is shown as the nearest limit.
    lock_delay_spin_->setRange(TEACHER_LOCK_MIN_MINUTES, TEACHER_LOCK_MAX_MINUTES);
    lock_delay_spin_->setSuffix(QStringLiteral(" min"));
    lock_delay_spin_->setToolTip(QStringLiteral("L'espace professeur se ferme après ce temps sans action de "
                                                "l'enseignant, et tout de suite quand la fenêtre est réduite."));
    // A typed number is taken at Entrée or when the field is left, not at each digit.
    lock_delay_spin_->setKeyboardTracking(false);
    int minutes = TEACHER_LOCK_DEFAULT_MINUTES;
    try {
        minutes = read_teacher_lock_minutes(context().database);
    } catch (const std::exception&) {
        // The default is in force; storing a choice says whether the database answers.
    }
    // The value is set before valueChanged is connected. In the other order, opening the tab with
    // a value that differs from the spin box's initial one would store it again and announce a
    // change nobody made.
    lock_delay_spin_->setValue(minutes);
    connect(lock_delay_spin_, &QSpinBox::valueChanged, this, [this](int value) { _save_lock_delay(value); });
    row->addWidget(lock_delay_spin_);
    row->addStretch(1);
    return row;
}

// The delay is announced only after it has been stored. When storing throws, the method returns
// before the signal, so listeners do not take up a delay that was not saved.
void SettingsTab::_save_lock_delay(int minutes) {
    try {
        store_teacher_lock_minutes(context().database, minutes);
    } catch (const std::exception&) {
        set_status(QStringLiteral("Erreur verrouillage : le délai n'a pas pu être enregistré."), true);
        return;
    }
    set_status(QStringLiteral("Verrouillage après %1 min sans action.").arg(minutes));
    Q_EMIT teacher_lock_changed(minutes);
}

void SettingsTab::confirm_predownload() {
    // The question opens over the whole window and not just the tab. Only this method asks;
    // start_predownload_thread starts at once for whoever calls it.
    if (dialogs().ask_yes_no(window(), QStringLiteral("Confirmer"),
                             QStringLiteral("Générer tous les MP3 (peut prendre du temps). Continuer ?"))) {
        start_predownload_thread();
    }
}

void SettingsTab::start_predownload_thread() {
    switch (predownload_->start()) {
    case PredownloadRunner::Start::started:
        // Nothing is shown here because the runner's started signal leads to _predownload_started,
        // which sets the label and the button. Only the refusals need a message from this switch.
        break;
    case PredownloadRunner::Start::already_running:
        // The button is off during a run, but the start method is public and can be called without
        // it, so this answer still has to be handled.
        set_status(QStringLiteral("Préchargement déjà en cours."), true);
        break;
    case PredownloadRunner::Start::no_speech:
        set_status(QStringLiteral("Synthèse vocale indisponible."), true);
        break;
    }
}

bool SettingsTab::predownload_under_way() const {
    return predownload_->under_way();
}

const WorkerHandle& SettingsTab::predownload_worker() const {
    return predownload_->worker();
}

void SettingsTab::_predownload_started() {
    pred_status_->setText(QStringLiteral("Statut : Préchargement des dictées en cours..."));
    pred_btn_->setEnabled(false);
    Q_EMIT predownload_started();
}

// Success needs at least one task and all of them done: 12 of 12 is finished, 11 of 12 is
// incomplete, and 0 of 0 is also incomplete because an empty run prepared nothing.
void SettingsTab::_predownload_finished(int done, int total) {
    // The button comes back whatever the outcome, so an incomplete run can be started again.
    pred_btn_->setEnabled(true);
    Q_EMIT predownload_finished();
    if (total > 0 && done == total) {
        pred_status_->setText(QStringLiteral("Statut : Préchargement terminé (%1/%2)").arg(done).arg(total));
        set_status(QStringLiteral("Préchargement terminé."));
    } else {
        pred_status_->setText(QStringLiteral("Statut : Incomplet (%1/%2)").arg(done).arg(total));
        set_status(QStringLiteral("Préchargement incomplet."), true);
    }
}

void SettingsTab::update_dictations() {
    update_->start(); // one update at a time; a click meanwhile changes nothing
}

const WorkerHandle& SettingsTab::update_worker() const {
    return update_->worker();
}

void SettingsTab::_show_update_status(const QString& text, StatusTone tone) {
    pred_status_->setText(text);
    set_tone(pred_status_, tone);
}

void SettingsTab::clear_audio_cache() {
    // A run fills the same cache this method empties, so clearing is refused while one is under
    // way. The check comes before the question, so the user is not asked to confirm something that
    // would then be refused.
    if (predownload_->under_way()) {
        set_status(QStringLiteral("Préchargement en cours : le cache audio ne peut pas être vidé maintenant."), true);
        return;
    }
    if (!dialogs().ask_yes_no(window(), QStringLiteral("Vider le cache audio"),
                              QStringLiteral("Supprimer tous les fichiers audio du cache ? Ils seront refaits à la "
                                             "prochaine lecture ou au prochain préchargement."))) {
        return;
    }
    try {
        // Success is reported only if the deletion returns without throwing; otherwise the reason
        // carried by the exception is added to the error status.
        delete_cached_audio(context().paths.cache_dir);
        set_status(QStringLiteral("Cache audio vidé."));
    } catch (const std::exception& e) {
        set_status(QStringLiteral("Erreur : le cache audio n'a pas pu être vidé : ") + QString::fromStdString(e.what()),
                   true);
    }
}

// The picked text goes through store_and_use, and the message shows the number that was read from
// it, not the text itself. There is no test for an unchanged value, so picking the same pause
// again stores it and reports it once more.
void SettingsTab::_save_pause(const QString& val) {
    if (const auto next =
            store_and_use(context().database, *context().live_settings, ReadingSetting::pause, val.toStdString())) {
        set_status(QStringLiteral("Pause réglée à %1s.").arg(next->pause_seconds));
    } else {
        set_status(QStringLiteral("Erreur pause."), true);
        // The menu already shows the refused pick at this point, while the live settings were left
        // alone. Reading them back makes the menu show the pause really in use.
        show_menu_value(pause_menu_, QString::number(context().live_settings->pause_seconds()));
    }
}

void SettingsTab::_save_reps(const QString& val) {
    if (const auto next =
            store_and_use(context().database, *context().live_settings, ReadingSetting::reps, val.toStdString())) {
        // The figure comes from the settings returned by store_and_use: picking 3 reports 3 only
        // once that value has been stored and applied.
        set_status(QStringLiteral("Répétitions réglées à %1.").arg(next->read_repetitions));
    } else {
        set_status(QStringLiteral("Erreur répétitions."), true);
        show_menu_value(reps_menu_, QString::number(context().live_settings->read_repetitions()));
    }
}

void SettingsTab::_save_lang(const QString& selected_name) {
    // The display name is turned back into a code. The first matching language wins, and a name
    // that matches none leaves the default language.
    std::string code(DEFAULT_LANG);
    for (const Language& language : LANGUAGES) {
        if (qs(language.display_name) == selected_name) {
            code = std::string(language.code);
            break;
        }
    }
    // Codes are compared, not names. If the code in use is unknown, the menu shows the first
    // language's name, and picking that name still counts as a change and is stored.
    if (code == context().live_settings->lang_code()) {
        return;
    }
    if (store_and_use(context().database, *context().live_settings, ReadingSetting::lang, code)) {
        set_status(QStringLiteral("Langue ") + speech_short_name() + QStringLiteral(" réglée : ") + selected_name);
    } else {
        set_status(QStringLiteral("Erreur langue."), true);
        show_menu_value(lang_menu_, display_name_of(context().live_settings->lang_code()));
    }
}

void SettingsTab::_save_review(const QString& label) {
    const bool allowed = label == REVIEW_ALLOWED_LABEL;
    // Picking the choice already in force ends here, with no write and no status message.
    if (allowed == context().live_settings->review_allowed()) {
        return;
    }
    // This copy serves only to let the setting's own row format the new value as text.
    // store_and_use then starts from a fresh snapshot and reads that text, so writing and reading
    // follow the same row definition.
    ReadingSettings next = context().live_settings->snapshot();
    next.review_allowed = allowed;
    if (store_and_use(context().database, *context().live_settings, ReadingSetting::review_allowed,
                      setting_row(ReadingSetting::review_allowed).format(next))) {
        set_status(QStringLiteral("Réécoute à la demande : %1.").arg(label));
    } else {
        set_status(QStringLiteral("Erreur réécoute."), true);
        show_menu_value(review_menu_,
                        context().live_settings->review_allowed() ? REVIEW_ALLOWED_LABEL : REVIEW_FORBIDDEN_LABEL);
    }
}

void SettingsTab::_save_marking_scheme(const QString& label) {
    // Only the half-fault label is tested, so every other text means the standard scheme. A third
    // scheme would need its own case here as well as an entry in the menu.
    const MarkingScheme scheme = label == qs(marking_scheme_label(MarkingScheme::demi_fautes))
                                     ? MarkingScheme::demi_fautes
                                     : MarkingScheme::standard;
    if (scheme == context().live_settings->marking_scheme()) {
        return;
    }
    // The scheme's identifier is passed on, not its French label, so the wording on screen is not
    // what gets read as the setting.
    if (store_and_use(context().database, *context().live_settings, ReadingSetting::marking_scheme,
                      std::string(marking_scheme_id(scheme)))) {
        set_status(QStringLiteral("Barème réglé : %1.").arg(label));
    } else {
        set_status(QStringLiteral("Erreur barème."), true);
        show_menu_value(marking_scheme_menu_, qs(marking_scheme_label(context().live_settings->marking_scheme())));
    }
}

void SettingsTab::_save_slow() {
    // The clicked signal comes after the box has changed, so isChecked already gives the new
    // state. A click always flips it, which is why there is no test for an unchanged value as in
    // the menus that have one.
    const bool ticked = slow_check_->isChecked();
    ReadingSettings next = context().live_settings->snapshot();
    next.slow = ticked;
    if (store_and_use(context().database, *context().live_settings, ReadingSetting::slow,
                      setting_row(ReadingSetting::slow).format(next))) {
        set_status(QStringLiteral("Lecture lente : %1.")
                       .arg(ticked ? QStringLiteral("Activée") : QStringLiteral("Désactivée")));
    } else {
        set_status(QStringLiteral("Erreur lecture lente."), true);
        // The box is put back to the value in use. setChecked does not emit clicked, so this does
        // not call the handler again.
        slow_check_->setChecked(context().live_settings->slow());
    }
}

void SettingsTab::_save_phrase_groups() {
    const bool ticked = groups_check_->isChecked();
    ReadingSettings next = context().live_settings->snapshot();
    // The field set here and the row named below must belong together. The row formats its value
    // from the copy, so a mismatched pair would store some other setting's value, unchanged, and
    // lose the tick.
    next.phrase_groups = ticked;
    if (store_and_use(context().database, *context().live_settings, ReadingSetting::groupes,
                      setting_row(ReadingSetting::groupes).format(next))) {
        set_status(QStringLiteral("Lecture par groupes de mots : %1.")
                       .arg(ticked ? QStringLiteral("Activée") : QStringLiteral("Désactivée")));
    } else {
        set_status(QStringLiteral("Erreur lecture par groupes de mots."), true);
        groups_check_->setChecked(context().live_settings->phrase_groups());
    }
}

void SettingsTab::_save_second_try() {
    const bool ticked = second_try_check_->isChecked();
    ReadingSettings next = context().live_settings->snapshot();
    next.second_try = ticked;
    if (store_and_use(context().database, *context().live_settings, ReadingSetting::second_try,
                      setting_row(ReadingSetting::second_try).format(next))) {
        set_status(QStringLiteral("Deuxième essai : %1.")
                       .arg(ticked ? QStringLiteral("Activé") : QStringLiteral("Désactivé")));
    } else {
        set_status(QStringLiteral("Erreur deuxième essai."), true);
        // As with the other boxes, a failed save leaves the live value as it was, and the tick
        // returns to it so that the page does not show a choice that is not in force.
        second_try_check_->setChecked(context().live_settings->second_try());
    }
}

} // namespace velora
