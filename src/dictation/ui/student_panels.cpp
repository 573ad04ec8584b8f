// The student tab's two panels: the choices and reading buttons on the left (roomy, or compact
// when the window is short), the writing area on the right.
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
#include "dictation/ui/phrase_group_bar.h"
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
    start_btn_ = new QPushButton(start_text(false), panel);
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
    accent_palette_->also_type_into_gaps(gap_view_);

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
    // The pupil's reading choices on one line above the text: the left panel keeps its room for
    // the reading buttons at the smallest window size.
    group_choice_ = new PhraseGroupChoice(context().live_settings, right);
    column->addWidget(group_choice_);
    group_bar_ = new PhraseGroupBar(right);
    column->addWidget(group_bar_);
    column->addWidget(text_frame, 1);
    column->addWidget(accent_palette_);
    // "Ma révision" under the text, beside the correction: the left panel keeps its room for the
    // reading buttons at the smallest window size.
    auto* actions_row = new QHBoxLayout();
    actions_row->addWidget(build_review_button(right), 0, Qt::AlignLeft);
    actions_row->addStretch(1);
    actions_row->addWidget(build_second_try_button(right), 0, Qt::AlignRight);
    actions_row->addWidget(correct_button_, 0, Qt::AlignRight);
    column->addLayout(actions_row);
    column->addWidget(result_label_, 0, Qt::AlignRight);
    return right;
}

} // namespace velora
