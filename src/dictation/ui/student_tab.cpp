#include "dictation/ui/student_tab.h"

#include "base/paths.h"
#include "base/ui/dialogs.h"
#include "base/ui/qt_text.h"
#include "base/ui/theme.h"
#include "correction/ui/correction_action.h"
#include "correction/ui/correction_view.h"
#include "dictation/ui/accent_palette.h"
#include "dictation/ui/dictation_text_area.h"
#include "dictation/ui/draft_keeper.h"
#include "dictation/ui/gap_text_view.h"
#include "dictation/ui/reading_controls.h"
#include "dictation/ui/student_keyboard.h"
#include "text/utf8.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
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

QLabel* field_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(verdana(13, true));
    label->setFixedWidth(300);
    return label;
}

QString button_style(ThemeRole color, ThemeRole hover, ThemeRole disabled) {
    return QStringLiteral("QPushButton { background-color: %1; } QPushButton:hover { background-color: %2; } "
                          "QPushButton:disabled { background-color: %3; color: %4; }")
        .arg(theme_hex(color), theme_hex(hover), theme_hex(disabled), theme_hex(ThemeRole::muted));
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

StudentTab::StudentTab(std::shared_ptr<const SharedContext> shared, QWidget* parent)
    : TabPage(std::move(shared), QStringLiteral("student_container"), parent) {
    setObjectName(QStringLiteral("student_tab"));
    correction_ = new CorrectionAction(shared_context(), this);
    auto* row = new QHBoxLayout(container());
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(12);
    row->addWidget(build_choices_panel());
    row->addWidget(build_writing_panel(), 1);
    // Entrée, Ctrl+Entrée, the focus after a pick, the Alt letters of the buttons and the focus ring
    // of the text area's frame.
    keyboard_ = new StudentKeyboard(
        {this, class_combo_, dict_combo_, student_name_entry_, dictation_text_entry_, text_frame_, listen_full_btn_,
         start_btn_, stop_btn_, correct_button_},
        [this] { return shows_correction(); }, this);
    install_drafts();
    install_display();
    install_readings();
    connect_correction();
    update_controls();
}

// The choices and the three reading buttons.
QWidget* StudentTab::build_choices_panel() {
    QFrame* left = make_rounded_frame(container(), 10, theme_hex(ThemeRole::panel));
    left->setObjectName(QStringLiteral("student_left_panel"));
    left->setFixedWidth(340);
    // On a short screen the panel scrolls rather than squeezing its buttons into each other.
    auto* frame_layout = new QVBoxLayout(left);
    frame_layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(left);
    scroll->setObjectName(QStringLiteral("student_left_scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* content = new QWidget(scroll);
    scroll->setWidget(content);
    frame_layout->addWidget(scroll);
    auto* controls = new QVBoxLayout(content);
    controls->setContentsMargins(20, 20, 20, 20);
    controls->setSpacing(10);
    controls->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    class_combo_ = new QComboBox(left);
    class_combo_->setObjectName(QStringLiteral("class_combo"));
    dict_combo_ = new QComboBox(left);
    dict_combo_->setObjectName(QStringLiteral("dict_combo"));
    dict_combo_->addItem(qs(NO_CHOICE));
    for (QComboBox* combo : {class_combo_, dict_combo_}) {
        combo->setFixedWidth(300);
        combo->setFont(verdana(12));
    }
    // activated fires on every pick, also of the value already shown.
    connect(class_combo_, &QComboBox::activated, this,
            [this](int index) { _on_class_selected(class_combo_->itemText(index)); });
    connect(dict_combo_, &QComboBox::activated, this,
            [this](int index) { _on_dictation_selected(dict_combo_->itemText(index)); });

    student_name_entry_ = new QLineEdit(left);
    student_name_entry_->setObjectName(QStringLiteral("student_name_entry"));
    student_name_entry_->setFixedWidth(300);
    student_name_entry_->setFont(verdana(12));
    student_name_entry_->setPlaceholderText(QStringLiteral("Ex : ") + random_example_first_name());
    connect(student_name_entry_, &QLineEdit::textChanged, this, [this] { update_controls(); });

    build_reading_buttons(left);

    controls->addWidget(field_label(QStringLiteral("Classe :"), left));
    controls->addWidget(class_combo_);
    controls->addSpacing(6);
    controls->addWidget(field_label(QStringLiteral("Dictée :"), left));
    controls->addWidget(dict_combo_);
    controls->addSpacing(6);
    controls->addWidget(field_label(QStringLiteral("Ton prénom :"), left));
    controls->addWidget(student_name_entry_);
    controls->addSpacing(18);
    controls->addWidget(listen_full_btn_);
    controls->addWidget(start_btn_);
    controls->addWidget(stop_btn_);
    controls->addWidget(build_review_button(left));
    // Says why the buttons wait, instead of leaving the pupil with grey buttons.
    name_hint_label_ = new QLabel(QStringLiteral("Écris ton prénom pour commencer."), left);
    name_hint_label_->setObjectName(QStringLiteral("name_hint_label"));
    name_hint_label_->setFont(verdana(11, true));
    name_hint_label_->setFixedWidth(300);
    name_hint_label_->setWordWrap(true);
    set_text_color(name_hint_label_, ThemeRole::accent);
    controls->addWidget(name_hint_label_);
    reading_controls_ = new ReadingControls(context().live_settings, left);
    reading_controls_->setFixedWidth(300);
    connect(reading_controls_, &ReadingControls::extra_reading_requested, this,
            [this](int sentence) { start_extra_reading(sentence); });
    connect(reading_controls_, &ReadingControls::status_changed, this, &TabPage::status_changed);
    controls->addWidget(reading_controls_);
    controls->addStretch(1);
    return left;
}

void StudentTab::build_reading_buttons(QWidget* panel) {
    listen_full_btn_ = new QPushButton(QStringLiteral("🎧 Écouter la dictée complète"), panel);
    listen_full_btn_->setObjectName(QStringLiteral("listen_full_btn"));
    start_btn_ = new QPushButton(QStringLiteral("▶️ Démarrer la dictée"), panel);
    start_btn_->setObjectName(QStringLiteral("start_btn"));
    stop_btn_ = new QPushButton(QStringLiteral("⏹️ Arrêter"), panel);
    stop_btn_->setObjectName(QStringLiteral("stop_btn"));
    stop_btn_->setStyleSheet(button_style(ThemeRole::danger, ThemeRole::danger_hover, ThemeRole::danger_disabled));
    for (QPushButton* button : {listen_full_btn_, start_btn_, stop_btn_}) {
        button->setFixedWidth(300);
        button->setMinimumHeight(40);
        button->setFont(verdana(12, true));
    }
    connect(listen_full_btn_, &QPushButton::clicked, this, [this] { listen_full(); });
    connect(start_btn_, &QPushButton::clicked, this, [this] { start_dictation(); });
    connect(stop_btn_, &QPushButton::clicked, this, [this] { stop_dictation(); });
}

// Heading, text area, and the correction button with the score below it.
QWidget* StudentTab::build_writing_panel() {
    QFrame* right = make_rounded_frame(container(), 10, theme_hex(ThemeRole::panel));
    right->setObjectName(QStringLiteral("student_right_panel"));
    auto* column = new QVBoxLayout(right);
    column->setContentsMargins(16, 14, 16, 12);
    column->setSpacing(8);

    auto* heading = new QLabel(QStringLiteral("✍️ Écris ta dictée ici :"), right);
    heading->setObjectName(QStringLiteral("dictation_heading"));
    heading->setFont(verdana(14, true));

    auto* text_frame = new QFrame(right);
    text_frame_ = text_frame;
    text_frame->setObjectName(QStringLiteral("dictation_text_frame"));
    auto* text_layout = new QVBoxLayout(text_frame);
    text_layout->setContentsMargins(6, 6, 6, 6);
    writing_stack_ = new QStackedWidget(text_frame);
    writing_stack_->setObjectName(QStringLiteral("writing_stack"));
    dictation_text_entry_ = new DictationTextArea(writing_stack_);
    connect(dictation_text_entry_, &QTextEdit::textChanged, this, [this] { update_controls(); });
    writing_stack_->addWidget(dictation_text_entry_);
    gap_view_ = new GapTextView(writing_stack_);
    connect(gap_view_, &GapTextView::answers_changed, this, [this] { update_controls(); });
    writing_stack_->addWidget(gap_view_);
    text_layout->addWidget(writing_stack_);
    accent_palette_ = new AccentPalette(dictation_text_entry_, right);
    accent_palette_->also_type_into(student_name_entry_);

    correct_button_ = new QPushButton(QStringLiteral("✅ Correction et Résultat"), right);
    correct_button_->setObjectName(QStringLiteral("correct_button"));
    correct_button_->setFixedWidth(240);
    correct_button_->setMinimumHeight(40);
    correct_button_->setFont(verdana(11, true));
    // 240 pixels wide: a narrower padding than the theme's keeps the whole label in view.
    correct_button_->setStyleSheet(
        button_style(ThemeRole::positive, ThemeRole::positive_hover, ThemeRole::positive_disabled) +
        QStringLiteral(" QPushButton { padding: 6px 4px; }"));
    connect(correct_button_, &QPushButton::clicked, this, [this] { correct_student_dictation(); });

    result_label_ = new QLabel(right);
    result_label_->setObjectName(QStringLiteral("result_label"));
    result_label_->setFont(verdana(12, true));
    set_text_color(result_label_, ThemeRole::heading);
    result_label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    heading_row_ = new QHBoxLayout();
    heading_row_->addWidget(heading, 0, Qt::AlignLeft);
    heading_row_->addStretch(1);
    column->addLayout(heading_row_);
    column->addWidget(text_frame, 1);
    column->addWidget(accent_palette_);
    column->addWidget(correct_button_, 0, Qt::AlignRight);
    column->addWidget(result_label_, 0, Qt::AlignRight);
    return right;
}

void StudentTab::load_classes() {
    classes_ = load_class_list(context().paths.dictees_dir);
    QStringList values{qs(NO_CHOICE)};
    for (const std::string& name : classes_) {
        values << QString::fromStdString(name);
    }
    set_menu_values(class_combo_, values);
    if (classes_.empty()) {
        class_combo_->setCurrentIndex(0);
        return;
    }
    class_combo_->setCurrentIndex(1);
    _on_class_selected(values[1]);
    focus_for_typing();
}

bool StudentTab::_confirm_clear_typed_text() {
    if ((dictation_text_entry_->typed_text().isEmpty() && !gap_view_->has_answer()) || shows_correction()) {
        return true;
    }
    if (!dialogs().ask_yes_no(window(), QStringLiteral("Confirmer"), QStringLiteral("Effacer le texte saisi ?"))) {
        return false;
    }
    drafts_->keep_erased(); // Ctrl+Z can still bring it back
    return true;
}

void StudentTab::_on_class_selected(const QString& val) {
    drafts_->save_now();
    if (val == qs(NO_CHOICE)) {
        current_class_.reset();
        set_menu_values(dict_combo_, {qs(NO_CHOICE)});
        forget_dictation();
        update_controls();
        return;
    }
    const std::string class_name = val.toStdString();
    const auto show_previous_class = [this] {
        if (!current_class_ || !show_in_menu(class_combo_, QString::fromStdString(*current_class_))) {
            class_combo_->setCurrentIndex(0);
        }
    };

    std::vector<std::string> names;
    try {
        names = list_dictations(context().paths.dictees_dir / path_from_utf8(class_name));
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
        first = read_dictation(context().paths.dictees_dir, class_name, names.front());
        if (first->ok && !_confirm_clear_typed_text()) {
            show_previous_class();
            update_controls();
            return;
        }
    }

    current_class_ = class_name;
    QStringList values{qs(NO_CHOICE)};
    for (const std::string& name : names) {
        values << QString::fromStdString(dictation_shown_name(name));
    }
    set_menu_values(dict_combo_, values);
    if (first) {
        dict_combo_->setCurrentIndex(1);
        _apply_dictation(values[1], names.front(), *first);
    } else {
        dict_combo_->setCurrentIndex(0);
        forget_dictation();
    }
    update_controls();
}

void StudentTab::_on_dictation_selected(const QString& val) {
    drafts_->save_now();
    if (val.isEmpty() || val == qs(NO_CHOICE)) {
        forget_dictation();
        update_controls();
        return;
    }
    const std::string file_name = val.toStdString() + std::string(DICTATION_EXTENSION);
    LoadedDictation loaded =
        read_dictation(context().paths.dictees_dir, current_class_.value_or(std::string()), file_name);
    if (loaded.ok && !_confirm_clear_typed_text()) {
        const QString previous = current_dictation_name_
                                     ? QString::fromStdString(dictation_shown_name(*current_dictation_name_))
                                     : qs(NO_CHOICE);
        if (!show_in_menu(dict_combo_, previous)) {
            dict_combo_->setCurrentIndex(0);
        }
        update_controls();
        return;
    }
    _apply_dictation(val, file_name, loaded);
    update_controls();
}

void StudentTab::_apply_dictation(const QString& shown_name, const std::string& file_name,
                                  const LoadedDictation& loaded) {
    stop_reading_for_new_text();
    current_dictation_name_ = file_name;
    if (!loaded.ok) {
        // The file name stays chosen; the text area and the result line keep their content.
        current_text_.clear();
        sentences_.clear();
        set_status(QStringLiteral("Erreur lecture dictée: ") + QString::fromStdString(loaded.error), true);
        return;
    }
    current_text_ = loaded.text;
    sentences_ = loaded.sentences;
    gap_dictation_ = {loaded.text, loaded.gaps};
    is_review_ = false;
    clear_for_typing();
    result_label_->clear();
    set_status(QStringLiteral("Dictée '%1' chargée (%2 phrases).").arg(shown_name, QString::number(sentences_.size())));
    restore_typing();
}

void StudentTab::forget_dictation() {
    stop_reading_for_new_text();
    current_dictation_name_.reset();
    current_text_.clear();
    sentences_.clear();
    gap_dictation_ = {};
    is_review_ = false;
}

bool StudentTab::shows_correction() const {
    return correction_view_ != nullptr && writing_stack_->currentWidget() == correction_view_;
}

// Hidden until the first correction, so it is not built, styled and laid out while the window starts.
CorrectionView& StudentTab::correction_view() {
    if (correction_view_ == nullptr) {
        correction_view_ = new CorrectionView(writing_stack_);
        correction_view_->set_reading_font(text_size_, dyslexia_font_);
        writing_stack_->addWidget(correction_view_);
    }
    return *correction_view_;
}

void StudentTab::clear_for_typing() {
    gap_view_->show_dictation(gap_dictation_);
    writing_stack_->setCurrentWidget(gap_dictation_.has_gaps() ? static_cast<QWidget*>(gap_view_)
                                                               : dictation_text_entry_);
    if (correction_view_ != nullptr) {
        correction_view_->clear();
    }
    dictation_text_entry_->clear();
}

void StudentTab::focus_for_typing() {
    keyboard_->focus_for_typing();
    if (gap_dictation_.has_gaps() && !trim_white_space(student_name_entry_->text().toStdString()).empty()) {
        gap_view_->focus_first_gap();
    }
}

void StudentTab::update_controls() {
    if (start_btn_ == nullptr || correct_button_ == nullptr) {
        return; // still being built
    }
    const bool chosen =
        current_dictation_name_.has_value() && !trim_white_space(student_name_entry_->text().toStdString()).empty();
    name_hint_label_->setVisible(trim_white_space(student_name_entry_->text().toStdString()).empty());
    listen_full_btn_->setEnabled(chosen && !is_running_);
    start_btn_->setEnabled(chosen && !is_running_);
    stop_btn_->setEnabled(is_running_);
    reading_controls_->refresh();
    if (!shows_correction()) {
        const bool typed =
            gap_dictation_.has_gaps() ? gap_view_->has_answer() : !dictation_text_entry_->typed_text().isEmpty();
        correct_button_->setEnabled(chosen && !is_running_ && typed);
    }
}

void StudentTab::connect_correction() {
    connect(correction_, &CorrectionAction::status_changed, this, &TabPage::status_changed);
    connect(correction_, &CorrectionAction::accepted, this, [this] {
        if (is_running_) {
            stop_dictation();
            set_status(QStringLiteral("Dictée arrêtée pour correction."));
        }
    });
    connect(correction_, &CorrectionAction::scored, result_label_, &QLabel::setText);
    connect(correction_, &CorrectionAction::not_stored, correct_button_, [this] { correct_button_->setEnabled(true); });
    connect(correction_, &CorrectionAction::stored, this, [this](const CorrectionReport& report) {
        drafts_->forget(); // corrected and stored: nothing left to bring back
        CorrectionView& view = correction_view();
        view.show_report(report, current_text_);
        writing_stack_->setCurrentWidget(&view);
        // Also after a reading was stopped for the correction: one correction per typing.
        correct_button_->setEnabled(false);
    });
}

void StudentTab::correct_student_dictation() {
    correct_button_->setEnabled(false);
    correction_->correct(
        {student_name_entry_->text().toStdString(), current_class_.value_or(std::string()),
         current_dictation_name_ ? strip_extension(*current_dictation_name_, DICTATION_EXTENSION) : std::string(),
         current_text_, dictation_text_entry_->toPlainText().toStdString(), gap_dictation_.gaps, gap_view_->answers(),
         std::string(is_review_ ? RESULT_MODE_REVIEW : RESULT_MODE_DICTATION)});
}

} // namespace velora
