#include "app/constants.h"
#include "app/ui/dictee_app.h"
#include "app/ui/qt_text.h"
#include "app/ui/separator_bar.h"
#include "app/ui/theme.h"
#include "store/reading_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>
#include <optional>

namespace velora {

namespace {

QLabel* add_label(QWidget* parent, QVBoxLayout* layout, const QString& text, int size = 0, bool bold = false) {
    auto* label = new QLabel(text, parent);
    if (size > 0) {
        label->setFont(verdana(size, bold));
    }
    layout->addWidget(label);
    return label;
}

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
    const int index = menu->findText(value);
    menu->setPlaceholderText(index < 0 ? value : QString());
    menu->setCurrentIndex(index);
}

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
std::optional<ReadingSettings> store_and_use(const std::filesystem::path& db_path, LiveReadingSettings& live,
                                             ReadingSetting setting, const std::string& text) {
    const std::optional<ReadingSettings> next = with_setting_text(live.snapshot(), setting, text);
    if (!next) {
        return std::nullopt;
    }
    try {
        store_reading_setting(db_path, setting, *next);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    live.apply(*next);
    return next;
}

QLineEdit* masked_entry(QWidget* parent, QLineEdit* entry, const QString& name) {
    if (entry == nullptr) {
        entry = new QLineEdit(parent);
        entry->setObjectName(name);
    }
    entry->setParent(parent);
    entry->setVisible(true); // the teacher area keeps them hidden until this tab lays them out
    entry->setEchoMode(QLineEdit::Password);
    entry->setFixedWidth(260);
    return entry;
}

} // namespace

QString DicteeApp::speech_short_name() const {
    if (!config().speech.name.empty()) {
        return QString::fromStdString(config().speech.name);
    }
    if (audio_cache) {
        return QString::fromStdString(audio_cache->speech().short_name());
    }
    if (context().speech) {
        return QString::fromStdString(context().speech->short_name());
    }
    return qs(speech_engine_name(config().speech.engine));
}

void DicteeApp::_build_settings_tab(QWidget* tab_frame) {
    QFrame* container = make_rounded_frame(tab_frame, 12);
    container->setObjectName(QStringLiteral("settings_container"));
    tab_frame->layout()->addWidget(container);
    auto* row = new QHBoxLayout(container);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);

    // Left panel: the reading settings.
    QFrame* left = make_rounded_frame(container, 8, QString::fromLatin1(THEME_BG_COLOR));
    left->setObjectName(QStringLiteral("settings_left_panel"));
    left->setFixedWidth(420);
    auto* lv = new QVBoxLayout(left);
    lv->setContentsMargins(16, 16, 16, 16);
    lv->setSpacing(8);
    add_label(left, lv, QStringLiteral("Lecture / Audio"), 14, true);

    QStringList pauses;
    for (int p : PAUSE_OPTIONS) {
        pauses << QString::number(p);
    }
    add_label(left, lv, QStringLiteral("Pause après chaque relecture (s):"));
    pause_menu = add_menu(left, lv, QStringLiteral("pause_menu"), pauses);
    show_menu_value(pause_menu, QString::number(live_settings->pause_seconds()));
    connect(pause_menu, &QComboBox::textActivated, this, [this](const QString& val) { _save_pause(val); });

    add_label(left, lv, QStringLiteral("Répétitions par phrase:"));
    reps_menu = add_menu(left, lv, QStringLiteral("reps_menu"),
                         {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    show_menu_value(reps_menu, QString::number(live_settings->read_repetitions()));
    connect(reps_menu, &QComboBox::textActivated, this, [this](const QString& val) { _save_reps(val); });

    QStringList names;
    for (const Language& language : LANGUAGES) {
        names << qs(language.display_name);
    }
    lang_label = add_label(left, lv, QStringLiteral("Accent/Langue ") + speech_short_name() + QStringLiteral(":"));
    lang_label->setObjectName(QStringLiteral("lang_label"));
    lang_menu = add_menu(left, lv, QStringLiteral("lang_menu"), names);
    show_menu_value(lang_menu, display_name_of(live_settings->lang_code()));
    connect(lang_menu, &QComboBox::textActivated, this, [this](const QString& name) { _save_lang(name); });

    lv->addSpacing(6);
    slow_check = new QCheckBox(QStringLiteral("Lecture lente (slow)"), left);
    slow_check->setObjectName(QStringLiteral("slow_check"));
    slow_check->setChecked(live_settings->slow());
    // clicked, not toggled: only the teacher's own toggles are saved, not the reset after a failure.
    connect(slow_check, &QCheckBox::clicked, this, [this] { _save_slow(); });
    lv->addWidget(slow_check);
    lv->addStretch(1);

    row->addWidget(left);
    row->addWidget(new SeparatorBar(container, QStringLiteral("vertical")));

    // Right panel: pre-generation, content update and the teacher password.
    QFrame* right = make_rounded_frame(container, 8, QString::fromLatin1(THEME_BG_COLOR));
    right->setObjectName(QStringLiteral("settings_right_panel"));
    auto* rv = new QVBoxLayout(right);
    rv->setContentsMargins(16, 16, 16, 16);
    rv->setSpacing(8);
    add_label(right, rv, QStringLiteral("Préchargement audio & Mise à jours"), 14, true);
    add_label(right, rv, QStringLiteral("Génère tous les MP3 pour fonctionnement hors-ligne."));

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    buttons->addStretch(1);
    pred_btn = new QPushButton(QStringLiteral("Précharger toutes les dictées"), right);
    pred_btn->setObjectName(QStringLiteral("pred_btn"));
    pred_btn->setFixedWidth(260);
    connect(pred_btn, &QPushButton::clicked, this, [this] { confirm_predownload(); });
    update_button = new QPushButton(QStringLiteral("\U0001F501 Mise à jour des dictées"), right);
    update_button->setObjectName(QStringLiteral("update_button"));
    update_button->setStyleSheet(QStringLiteral("QPushButton { background-color: #4CAF50; }"
                                                "QPushButton:hover { background-color: #45A049; }"));
    connect(update_button, &QPushButton::clicked, this, [this] { update_dictations(); });
    buttons->addWidget(pred_btn);
    buttons->addWidget(update_button);
    buttons->addStretch(1);
    rv->addLayout(buttons);

    pred_status = add_label(right, rv, QStringLiteral("Statut : prêt"));
    pred_status->setObjectName(QStringLiteral("pred_status"));
    pred_status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Failures carry their own description, often longer than the panel is wide.
    pred_status->setWordWrap(true);
    set_tone(pred_status, StatusTone::info);

    rv->addSpacing(6);
    rv->addWidget(new SeparatorBar(right));
    rv->addSpacing(6);

    add_label(right, rv, QStringLiteral("Mot de passe Professeur"), 14, true);
    add_label(right, rv, QStringLiteral("Nouveau mot de passe:"));
    // The teacher area owns the two entries; until it makes them, this tab makes its own.
    new_pass_entry = masked_entry(right, new_pass_entry, QStringLiteral("new_pass_entry"));
    rv->addWidget(new_pass_entry, 0, Qt::AlignLeft);
    add_label(right, rv, QStringLiteral("Confirmer:"));
    confirm_pass_entry = masked_entry(right, confirm_pass_entry, QStringLiteral("confirm_pass_entry"));
    rv->addWidget(confirm_pass_entry, 0, Qt::AlignLeft);
    change_password_btn = new QPushButton(QStringLiteral("Modifier le mot de passe"), right);
    change_password_btn->setObjectName(QStringLiteral("change_password_btn"));
    connect(change_password_btn, &QPushButton::clicked, this, [this] { save_teacher_password(); });
    rv->addSpacing(4);
    rv->addWidget(change_password_btn, 0, Qt::AlignLeft);
    rv->addStretch(1);

    row->addWidget(right, 1);
}

void DicteeApp::_save_pause(const QString& val) {
    if (const auto next = store_and_use(paths().db_path, *live_settings, ReadingSetting::pause, val.toStdString())) {
        set_status(QStringLiteral("Pause réglée à %1s.").arg(next->pause_seconds));
    } else {
        set_status(QStringLiteral("Erreur pause."), true);
        show_menu_value(pause_menu, QString::number(live_settings->pause_seconds()));
    }
}

void DicteeApp::_save_reps(const QString& val) {
    if (const auto next = store_and_use(paths().db_path, *live_settings, ReadingSetting::reps, val.toStdString())) {
        set_status(QStringLiteral("Répétitions réglées à %1.").arg(next->read_repetitions));
    } else {
        set_status(QStringLiteral("Erreur répétitions."), true);
        show_menu_value(reps_menu, QString::number(live_settings->read_repetitions()));
    }
}

void DicteeApp::_save_lang(const QString& selected_name) {
    std::string code(DEFAULT_LANG);
    for (const Language& language : LANGUAGES) {
        if (qs(language.display_name) == selected_name) {
            code = std::string(language.code);
            break;
        }
    }
    if (code == live_settings->lang_code()) {
        return;
    }
    if (store_and_use(paths().db_path, *live_settings, ReadingSetting::lang, code)) {
        set_status(QStringLiteral("Langue ") + speech_short_name() + QStringLiteral(" réglée : ") + selected_name);
    } else {
        set_status(QStringLiteral("Erreur langue."), true);
        show_menu_value(lang_menu, display_name_of(live_settings->lang_code()));
    }
}

void DicteeApp::_save_slow() {
    const bool ticked = slow_check->isChecked();
    ReadingSettings next = live_settings->snapshot();
    next.slow = ticked;
    if (store_and_use(paths().db_path, *live_settings, ReadingSetting::slow,
                      setting_row(ReadingSetting::slow).format(next))) {
        set_status(QStringLiteral("Lecture lente : %1.")
                       .arg(ticked ? QStringLiteral("Activée") : QStringLiteral("Désactivée")));
    } else {
        set_status(QStringLiteral("Erreur lecture lente."), true);
        slow_check->setChecked(live_settings->slow());
    }
}

} // namespace velora
