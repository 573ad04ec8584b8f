#include "app/ui/dictee_app.h"

#include "app/paths.h"
#include "app/ui/qt_text.h"
#include "app/ui/theme.h"
#include "correction/correction_view.h"
#include "dictation/catalogue.h"
#include "text/utf8.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <array>
#include <random>

namespace velora {

namespace {

// The example first names of the name placeholder; one is drawn when the tab is built.
constexpr std::array<std::string_view, 5> EXAMPLE_FIRST_NAMES = {"Léa", "Hugo", "Chloé", "Lucas", "Manon"};

QString random_example_first_name() {
    std::random_device rd;
    std::uniform_int_distribution<std::size_t> pick(0, EXAMPLE_FIRST_NAMES.size() - 1);
    return qs(EXAMPLE_FIRST_NAMES[pick(rd)]);
}

QString trimmed(const QString& text) {
    return QString::fromStdString(trim_white_space(text.toStdString()));
}

QLabel* field_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(verdana(13, true));
    label->setFixedWidth(300);
    return label;
}

QString button_style(const char* color, const char* hover, const char* disabled) {
    return QStringLiteral("QPushButton { background-color: %1; } QPushButton:hover { background-color: %2; } "
                          "QPushButton:disabled { background-color: %3; color: #8A9099; }")
        .arg(QString::fromLatin1(color), QString::fromLatin1(hover), QString::fromLatin1(disabled));
}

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

void DicteeApp::_build_student_tab(QWidget* tab_frame) {
    QFrame* container = make_rounded_frame(tab_frame, 12);
    container->setObjectName(QStringLiteral("student_container"));
    tab_frame->layout()->addWidget(container);
    auto* row = new QHBoxLayout(container);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(12);

    // Left panel: the choices and the three reading buttons.
    QFrame* left = make_rounded_frame(container, 10, QStringLiteral("#333333"));
    left->setObjectName(QStringLiteral("student_left_panel"));
    left->setFixedWidth(340);
    auto* controls = new QVBoxLayout(left);
    controls->setContentsMargins(20, 20, 20, 20);
    controls->setSpacing(10);
    controls->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    class_combo = new QComboBox(left);
    class_combo->setObjectName(QStringLiteral("class_combo"));
    dict_combo = new QComboBox(left);
    dict_combo->setObjectName(QStringLiteral("dict_combo"));
    dict_combo->addItem(qs(NO_CHOICE));
    for (QComboBox* combo : {class_combo, dict_combo}) {
        combo->setFixedWidth(300);
        combo->setFont(verdana(12));
    }
    // activated fires on every pick, also of the value already shown.
    connect(class_combo, &QComboBox::activated, this,
            [this](int index) { _on_class_selected(class_combo->itemText(index)); });
    connect(dict_combo, &QComboBox::activated, this,
            [this](int index) { _on_dictation_selected(dict_combo->itemText(index)); });

    student_name_entry = new QLineEdit(left);
    student_name_entry->setObjectName(QStringLiteral("student_name_entry"));
    student_name_entry->setFixedWidth(300);
    student_name_entry->setFont(verdana(12));
    student_name_entry->setPlaceholderText(QStringLiteral("Ex : ") + random_example_first_name());
    connect(student_name_entry, &QLineEdit::textChanged, this, [this] { update_controls(); });

    listen_full_btn = new QPushButton(QStringLiteral("🎧 Écouter la dictée complète"), left);
    listen_full_btn->setObjectName(QStringLiteral("listen_full_btn"));
    start_btn = new QPushButton(QStringLiteral("▶️ Démarrer la dictée"), left);
    start_btn->setObjectName(QStringLiteral("start_btn"));
    stop_btn = new QPushButton(QStringLiteral("⏹️ Arrêter"), left);
    stop_btn->setObjectName(QStringLiteral("stop_btn"));
    stop_btn->setStyleSheet(button_style("#C0392B", "#922B21", "#5A2A26"));
    for (QPushButton* button : {listen_full_btn, start_btn, stop_btn}) {
        button->setFixedWidth(300);
        button->setMinimumHeight(40);
        button->setFont(verdana(12, true));
    }
    connect(listen_full_btn, &QPushButton::clicked, this, [this] { listen_full(); });
    connect(start_btn, &QPushButton::clicked, this, [this] { start_dictation(); });
    connect(stop_btn, &QPushButton::clicked, this, [this] { stop_dictation(); });

    controls->addWidget(field_label(QStringLiteral("Classe :"), left));
    controls->addWidget(class_combo);
    controls->addSpacing(6);
    controls->addWidget(field_label(QStringLiteral("Dictée :"), left));
    controls->addWidget(dict_combo);
    controls->addSpacing(6);
    controls->addWidget(field_label(QStringLiteral("Ton prénom :"), left));
    controls->addWidget(student_name_entry);
    controls->addSpacing(18);
    controls->addWidget(listen_full_btn);
    controls->addWidget(start_btn);
    controls->addWidget(stop_btn);
    controls->addStretch(1);
    row->addWidget(left);

    // Right panel: heading, text area, and the correction button with the score below it.
    QFrame* right = make_rounded_frame(container, 10, QStringLiteral("#333333"));
    right->setObjectName(QStringLiteral("student_right_panel"));
    auto* column = new QVBoxLayout(right);
    column->setContentsMargins(16, 14, 16, 12);
    column->setSpacing(8);

    auto* heading = new QLabel(QStringLiteral("✍️ Écris ta dictée ici :"), right);
    heading->setObjectName(QStringLiteral("dictation_heading"));
    heading->setFont(verdana(14, true));

    auto* text_frame = new QFrame(right);
    text_frame->setObjectName(QStringLiteral("dictation_text_frame"));
    text_frame->setStyleSheet(QStringLiteral("QFrame#dictation_text_frame { background-color: %1; border: 2px solid "
                                             "#565B5E; border-radius: 8px; }")
                                  .arg(theme_color(QStringLiteral("fg_color")).name()));
    auto* text_layout = new QVBoxLayout(text_frame);
    text_layout->setContentsMargins(6, 6, 6, 6);

    dictation_text_entry = new QTextEdit(text_frame);
    dictation_text_entry->setObjectName(QStringLiteral("dictation_text_entry"));
    dictation_text_entry->setAcceptRichText(false);
    dictation_text_entry->setLineWrapMode(QTextEdit::WidgetWidth);
    dictation_text_entry->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    dictation_text_entry->setFont(verdana(20));
    dictation_text_entry->setFrameShape(QFrame::NoFrame);
    dictation_text_entry->setAttribute(Qt::WA_MacShowFocusRect, false);
    dictation_text_entry->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Not styled by the theme: its own colours, no border.
    dictation_text_entry->setStyleSheet(QStringLiteral("QTextEdit { background-color: %1; color: %2; border: none; }")
                                            .arg(theme_color(QStringLiteral("bg_color_text")).name(),
                                                 theme_color(QStringLiteral("text_color")).name()));
    connect(dictation_text_entry, &QTextEdit::textChanged, this, [this] { update_controls(); });
    text_layout->addWidget(dictation_text_entry);

    correct_button = new QPushButton(QStringLiteral("✅ Correction et Résultat"), right);
    correct_button->setObjectName(QStringLiteral("correct_button"));
    correct_button->setFixedWidth(240);
    correct_button->setMinimumHeight(40);
    correct_button->setFont(verdana(11, true));
    // 240 pixels wide: a narrower padding than the theme's keeps the whole label in view.
    correct_button->setStyleSheet(button_style("#198754", "#146C43", "#2A4F3C") +
                                  QStringLiteral(" QPushButton { padding: 6px 4px; }"));
    connect(correct_button, &QPushButton::clicked, this, [this] { correct_student_dictation(); });

    result_label = new QLabel(right);
    result_label->setObjectName(QStringLiteral("result_label"));
    result_label->setFont(verdana(12, true));
    set_text_color(result_label, QStringLiteral("#BFE1FF"));
    result_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    column->addWidget(heading, 0, Qt::AlignLeft);
    column->addWidget(text_frame, 1);
    column->addWidget(correct_button, 0, Qt::AlignRight);
    column->addWidget(result_label, 0, Qt::AlignRight);
    row->addWidget(right, 1);

    update_controls();
}

void DicteeApp::load_classes() {
    classes = load_class_list(paths().dictees_dir);
    QStringList values{qs(NO_CHOICE)};
    for (const std::string& name : classes) {
        values << QString::fromStdString(name);
    }
    set_menu_values(class_combo, values);
    if (classes.empty()) {
        class_combo->setCurrentIndex(0);
        return;
    }
    class_combo->setCurrentIndex(1);
    _on_class_selected(values[1]);
}

bool DicteeApp::_confirm_clear_typed_text() {
    const QString text = trimmed(dictation_text_entry->toPlainText());
    if (text.isEmpty() || text.startsWith(qs(CORRECTION_PREFIX))) {
        return true;
    }
    return dialogs().ask_yes_no(this, QStringLiteral("Confirmer"), QStringLiteral("Effacer le texte saisi ?"));
}

void DicteeApp::_on_class_selected(const QString& val) {
    if (val == qs(NO_CHOICE)) {
        current_class.reset();
        set_menu_values(dict_combo, {qs(NO_CHOICE)});
        current_dictation_name.reset();
        current_text.clear();
        sentences.clear();
        update_controls();
        return;
    }
    const std::string class_name = val.toStdString();
    const auto show_previous_class = [this] {
        if (!current_class || !show_in_menu(class_combo, QString::fromStdString(*current_class))) {
            class_combo->setCurrentIndex(0);
        }
    };

    std::vector<std::string> names;
    try {
        names = list_dictations(paths().dictees_dir / path_from_utf8(class_name));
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
        first = read_dictation(paths().dictees_dir, class_name, names.front());
        if (first->ok && !_confirm_clear_typed_text()) {
            show_previous_class();
            update_controls();
            return;
        }
    }

    current_class = class_name;
    QStringList values{qs(NO_CHOICE)};
    for (const std::string& name : names) {
        values << QString::fromStdString(dictation_shown_name(name));
    }
    set_menu_values(dict_combo, values);
    if (first) {
        dict_combo->setCurrentIndex(1);
        _apply_dictation(values[1], names.front(), *first);
    } else {
        dict_combo->setCurrentIndex(0);
        current_dictation_name.reset();
        current_text.clear();
        sentences.clear();
    }
    update_controls();
}

void DicteeApp::_on_dictation_selected(const QString& val) {
    if (val.isEmpty() || val == qs(NO_CHOICE)) {
        current_dictation_name.reset();
        current_text.clear();
        sentences.clear();
        update_controls();
        return;
    }
    const std::string file_name = val.toStdString() + std::string(DICTATION_EXTENSION);
    LoadedDictation loaded = read_dictation(paths().dictees_dir, current_class.value_or(std::string()), file_name);
    if (loaded.ok && !_confirm_clear_typed_text()) {
        const QString previous = current_dictation_name
                                     ? QString::fromStdString(dictation_shown_name(*current_dictation_name))
                                     : qs(NO_CHOICE);
        if (!show_in_menu(dict_combo, previous)) {
            dict_combo->setCurrentIndex(0);
        }
        update_controls();
        return;
    }
    _apply_dictation(val, file_name, loaded);
    update_controls();
}

void DicteeApp::_apply_dictation(const QString& shown_name, const std::string& file_name,
                                 const LoadedDictation& loaded) {
    current_dictation_name = file_name;
    if (!loaded.ok) {
        // The file name stays chosen; the text area and the result line keep their content.
        current_text.clear();
        sentences.clear();
        set_status(QStringLiteral("Erreur lecture dictée: ") + QString::fromStdString(loaded.error), true);
        return;
    }
    current_text = loaded.text;
    sentences = loaded.sentences;
    dictation_text_entry->setReadOnly(false);
    dictation_text_entry->clear();
    result_label->clear();
    set_status(QStringLiteral("Dictée '%1' chargée (%2 phrases).").arg(shown_name, QString::number(sentences.size())));
}

void DicteeApp::update_controls() {
    if (start_btn == nullptr) {
        return;
    }
    const bool chosen = current_dictation_name.has_value() && !trimmed(student_name_entry->text()).isEmpty();
    const QString text = trimmed(dictation_text_entry->toPlainText());
    listen_full_btn->setEnabled(chosen && !is_running);
    start_btn->setEnabled(chosen && !is_running);
    stop_btn->setEnabled(is_running);
    if (!text.startsWith(qs(CORRECTION_PREFIX))) {
        correct_button->setEnabled(chosen && !is_running && !text.isEmpty());
    }
}

} // namespace velora
