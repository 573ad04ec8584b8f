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
#include "text/variant_markup.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <iostream>
#include <utility>
#include <vector>

namespace velora {

namespace {

// The start button's two faces; Alt+D either way.
const QString START_TEXT = QStringLiteral("▶️ &Démarrer la dictée");
const QString RESUME_TEXT = QStringLiteral("▶ Reprendre la &dictée");

// The first name's hint: always the same example, never a name a pupil typed.
const QString NAME_HINT = QStringLiteral("Ex : Hugo");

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

// The choices panel's gaps and button heights, roomy or compact.
struct PanelMetrics {
    int margin;      // above and below the controls
    int spacing;     // between two controls
    int field_gap;   // added between two fields
    int buttons_gap; // added between the fields and the buttons
    int button_height;
};
constexpr PanelMetrics ROOMY{16, 9, 6, 14, 40};
constexpr PanelMetrics COMPACT{12, 6, 4, 8, 36};

// A gap added between the controls, and whether it is the one before the buttons.
struct PanelGap {
    QSpacerItem* gap;
    bool before_buttons;
};

// On a short screen (1000 × 650 and the like) the choices panel closes up, below the height its
// roomy layout needs: smaller gaps and buttons, the reading buttons on two rows. Every button then
// stays in view without scrolling; a taller window gets the roomy layout back.
class CompactWhenShort final : public QObject {
public:
    CompactWhenShort(QScrollArea* scroll, QVBoxLayout* controls, std::vector<PanelGap> gaps, ReadingControls* reading,
                     std::vector<QPushButton*> buttons)
        : QObject(scroll), scroll_(scroll), controls_(controls), gaps_(std::move(gaps)), reading_(reading),
          buttons_(std::move(buttons)) {
        apply(ROOMY);
        scroll_->viewport()->installEventFilter(this);
        scroll_->widget()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) {
            fit();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The height the controls need, as the scroll area measures it before it scrolls.
    int needed_height() const {
        QWidget* content = scroll_->widget();
        int height = content->minimumSizeHint().height();
        if (content->layout()->hasHeightForWidth()) {
            height = std::max(height, content->layout()->totalHeightForWidth(content->width()));
        }
        return height;
    }

    // The roomy layout's need is measured while it is on show: measured just after a switch, the
    // reading buttons' own layout would still have its former rows.
    void fit() {
        const int room = scroll_->viewport()->height();
        if (!compact_) {
            roomy_needed_ = needed_height();
            if (roomy_needed_ > room) {
                compact_ = true;
                apply(COMPACT);
            }
        } else if (roomy_needed_ <= room) {
            compact_ = false; // should it need more by now, the next pass closes it up again
            apply(ROOMY);
        }
    }

    void apply(const PanelMetrics& m) {
        controls_->setContentsMargins(20, m.margin, 20, m.margin);
        controls_->setSpacing(m.spacing);
        for (const PanelGap& gap : gaps_) {
            gap.gap->changeSize(0, gap.before_buttons ? m.buttons_gap : m.field_gap, QSizePolicy::Minimum,
                                QSizePolicy::Fixed);
        }
        for (QPushButton* button : buttons_) {
            button->setMinimumHeight(m.button_height);
        }
        reading_->set_compact(compact_);
        controls_->invalidate();
    }

    QScrollArea* scroll_;
    QVBoxLayout* controls_;
    std::vector<PanelGap> gaps_;
    ReadingControls* reading_;
    std::vector<QPushButton*> buttons_;
    bool compact_ = false;
    int roomy_needed_ = 0; // the height the roomy layout needed when last on show
};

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
    // Should even the compact layout not fit, the panel scrolls rather than squeezing its buttons
    // into each other.
    auto* frame_layout = new QVBoxLayout(left);
    frame_layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(left);
    scroll->setObjectName(QStringLiteral("student_left_scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A click on a button in it would otherwise give the focus to the scroll area.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* content = new QWidget(scroll);
    scroll->setWidget(content);
    frame_layout->addWidget(scroll);
    auto* controls = new QVBoxLayout(content);
    controls->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    class_combo_ = new QComboBox(left);
    class_combo_->setObjectName(QStringLiteral("class_combo"));
    dict_combo_ = new QComboBox(left);
    dict_combo_->setObjectName(QStringLiteral("dict_combo"));
    dict_combo_->addItem(qs(NO_CHOICE));
    for (QComboBox* combo : {class_combo_, dict_combo_}) {
        combo->setFixedWidth(300);
        combo->setFont(verdana(12));
        // A class of dictations all in view when the menu opens, without a scroll bar.
        combo->setMaxVisibleItems(15);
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
    student_name_entry_->setPlaceholderText(NAME_HINT);
    connect(student_name_entry_, &QLineEdit::textChanged, this, [this] { update_controls(); });

    build_reading_buttons(left);

    std::vector<PanelGap> gaps;
    const auto add_gap = [&](bool before_buttons) {
        controls->addSpacing(before_buttons ? ROOMY.buttons_gap : ROOMY.field_gap);
        gaps.push_back({controls->itemAt(controls->count() - 1)->spacerItem(), before_buttons});
    };
    controls->addWidget(field_label(QStringLiteral("Classe :"), left));
    controls->addWidget(class_combo_);
    add_gap(false);
    controls->addWidget(field_label(QStringLiteral("Dictée :"), left));
    controls->addWidget(dict_combo_);
    add_gap(false);
    controls->addWidget(field_label(QStringLiteral("Ton prénom :"), left));
    controls->addWidget(student_name_entry_);
    add_gap(true);
    controls->addWidget(listen_full_btn_);
    controls->addWidget(start_btn_);
    controls->addWidget(restart_btn_);
    controls->addWidget(stop_btn_);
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
    new CompactWhenShort(scroll, controls, std::move(gaps), reading_controls_,
                         {listen_full_btn_, start_btn_, stop_btn_});
    return left;
}

void StudentTab::build_reading_buttons(QWidget* panel) {
    listen_full_btn_ = new QPushButton(QStringLiteral("🎧 Écouter la dictée complète"), panel);
    listen_full_btn_->setObjectName(QStringLiteral("listen_full_btn"));
    start_btn_ = new QPushButton(START_TEXT, panel);
    start_btn_->setObjectName(QStringLiteral("start_btn"));
    // Less prominent than Reprendre: a flat line under it, for the pupil who wants to start over.
    restart_btn_ = new QPushButton(QStringLiteral("Recommencer depuis le début"), panel);
    restart_btn_->setObjectName(QStringLiteral("restart_btn"));
    restart_btn_->setFlat(true);
    restart_btn_->setFocusPolicy(Qt::TabFocus);
    restart_btn_->setFont(verdana(10));
    restart_btn_->setFixedWidth(300);
    restart_btn_->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; color: %1; "
                                               "text-decoration: underline; padding: 2px; }")
                                    .arg(theme_hex(ThemeRole::heading)));
    restart_btn_->hide();
    connect(restart_btn_, &QPushButton::clicked, this, [this] { restart_dictation(); });
    stop_btn_ = new QPushButton(QStringLiteral("⏹️ Arrêter"), panel);
    stop_btn_->setObjectName(QStringLiteral("stop_btn"));
    stop_btn_->setStyleSheet(button_style(ThemeRole::danger, ThemeRole::danger_hover, ThemeRole::danger_disabled));
    for (QPushButton* button : {listen_full_btn_, start_btn_, stop_btn_}) {
        button->setFixedWidth(300);
        button->setFont(verdana(12, true));
        // Reached with Tab, never taken by a click: the pupil's keyboard stays in the text.
        button->setFocusPolicy(Qt::TabFocus);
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
    // "Ma révision" under the text, beside the correction: the left panel keeps its room for the
    // reading buttons at the smallest window size.
    auto* actions_row = new QHBoxLayout();
    actions_row->addWidget(build_review_button(right), 0, Qt::AlignLeft);
    actions_row->addStretch(1);
    actions_row->addWidget(correct_button_, 0, Qt::AlignRight);
    column->addLayout(actions_row);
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
    // The class and dictation picked last on this PC, while they are still there.
    try {
        last_choice_ = read_last_choice(context().database);
    } catch (const std::exception& e) {
        std::cout << "[DERNIER CHOIX] " << e.what() << std::endl; // the first class, then
    }
    const std::optional<LastChoice> last = last_choice_; // the class's first dictation replaces it
    int class_index = 1;
    if (last) {
        const int stored = static_cast<int>(values.indexOf(QString::fromStdString(last->cls)));
        class_index = stored > 0 ? stored : 1;
    }
    class_combo_->setCurrentIndex(class_index);
    _on_class_selected(values[class_index]);
    if (last && current_class_ == last->cls && current_dictation_name_ != last->dictation) {
        const QString shown = QString::fromStdString(dictation_shown_name(last->dictation));
        if (show_in_menu(dict_combo_, shown)) {
            _on_dictation_selected(shown);
        }
    }
    focus_for_typing();
}

void StudentTab::remember_choice() {
    if (!current_class_ || !current_dictation_name_) {
        return;
    }
    LastChoice choice{*current_class_, *current_dictation_name_};
    if (last_choice_ == choice) {
        return; // a start, or the same pick again: nothing to write
    }
    try {
        store_last_choice(context().database, choice);
        last_choice_ = std::move(choice);
    } catch (const std::exception& e) {
        std::cout << "[DERNIER CHOIX] " << e.what() << std::endl; // only the next start will not know it
    }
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
    remember_choice();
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
    const bool resumable = can_resume();
    start_btn_->setText(resumable ? RESUME_TEXT : START_TEXT);
    restart_btn_->setVisible(resumable);
    restart_btn_->setEnabled(chosen);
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
        reading_controls_->forget_stop();
        CorrectionView& view = correction_view();
        view.show_report(report, text_with_variants_shown(current_text_));
        writing_stack_->setCurrentWidget(&view);
        update_controls();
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
