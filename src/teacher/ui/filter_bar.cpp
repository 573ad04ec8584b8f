/*
 * Turns a row of controls into one results filter and announces it by signal. The teacher's
 * changes lead to apply, which has filter() read the controls afresh and emits the result; a typed
 * name goes through a short timer first. In each menu, entry 0 means "all" and carries no data, a
 * rule that refill_menus, clear and filter() share. The controls sit in two groups, which
 * place_groups puts on one row or two as the width allows.
 */
#include "teacher/ui/filter_bar.h"

#include "base/ui/qt_text.h"
#include "base/ui/theme.h"
#include "teacher/result_dates.h"
#include "teacher/ui/day_field.h"
#include "teacher/ui/panel_label.h"
#include "text/utf8.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>

namespace velora {

namespace {

// The size policy keeps a menu's width from following its longest entry, so a long dictation name
// cannot push the bar wider.
QComboBox* make_menu(QWidget* parent, const char* name, int minimum_width) {
    auto* menu = new QComboBox(parent);
    menu->setObjectName(QString::fromLatin1(name));
    menu->setMinimumWidth(minimum_width);
    menu->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return menu;
}

} // namespace

QString class_display_name(const std::string& cls) {
    return cls.empty() ? QStringLiteral("(sans classe)") : qs(cls);
}

ResultFilterBar::ResultFilterBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("results_filter_bar"));
    class_filter_ = make_menu(this, "class_filter", 150);
    dictation_filter_ = make_menu(this, "dictation_filter", 130);
    // Offered while the results server's rows are shown; the bar then still fits the window's
    // width, its menus narrower rather than drawn over each other.
    poste_filter_ = make_menu(this, "poste_filter", 120);
    poste_filter_->hide();
    student_filter_ = new QLineEdit(this);
    student_filter_->setObjectName(QStringLiteral("pupil_filter"));
    student_filter_->setPlaceholderText(QStringLiteral("Élève"));
    student_filter_->setClearButtonEnabled(true);
    student_filter_->setFixedWidth(120);
    from_filter_ = new DayField(this, QStringLiteral("from_filter"));
    to_filter_ = new DayField(this, QStringLiteral("to_filter"));
    // An empty limit's calendar opens on the other limit's day, else on today.
    from_filter_->set_calendar_start([this] { return to_filter_->date().value_or(QDate::currentDate()); });
    to_filter_->set_calendar_start([this] { return from_filter_->date().value_or(QDate::currentDate()); });
    score_filter_ = new QSpinBox(this);
    score_filter_->setObjectName(QStringLiteral("score_filter"));
    // 0 is the lowest value, so the box shows the dash in its place, and filter() reads it as no
    // score limit.
    score_filter_->setRange(0, 101);
    score_filter_->setSpecialValueText(QStringLiteral("—"));
    score_filter_->setSuffix(QStringLiteral(" %"));
    score_filter_->setFixedWidth(80);
    clear_filters_btn_ = new QPushButton(QStringLiteral("Effacer les filtres"), this);
    clear_filters_btn_->setObjectName(QStringLiteral("clear_filters_btn"));

    // Two groups, side by side when the bar is wide enough, else the period and score under
    // the menus: nothing is drawn over its neighbour nor cut at any width from 1000 px.
    choices_group_ = new QWidget(this);
    choices_group_->setObjectName(QStringLiteral("filter_choices"));
    auto* choices = new QHBoxLayout(choices_group_);
    choices->setContentsMargins(0, 0, 0, 0);
    choices->setSpacing(4);
    for (QWidget* control :
         std::initializer_list<QWidget*>{class_filter_, dictation_filter_, poste_filter_, student_filter_}) {
        control->setParent(choices_group_);
        // Only the dictation menu stretches: it takes the width the other controls leave.
        choices->addWidget(control, control == dictation_filter_ ? 1 : 0);
    }
    period_group_ = new QWidget(this);
    period_group_->setObjectName(QStringLiteral("filter_period"));
    auto* period = new QHBoxLayout(period_group_);
    period->setContentsMargins(0, 0, 0, 0);
    period->setSpacing(4);
    const auto add_label = [this, period](const QString& text) {
        period->addWidget(make_panel_label(period_group_, text, verdana(10)));
    };
    for (QWidget* control :
         std::initializer_list<QWidget*>{from_filter_, to_filter_, score_filter_, clear_filters_btn_}) {
        control->setParent(period_group_);
    }
    add_label(QStringLiteral("du"));
    period->addWidget(from_filter_);
    add_label(QStringLiteral("au"));
    period->addWidget(to_filter_);
    add_label(QStringLiteral("score sous"));
    period->addWidget(score_filter_);
    period->addWidget(clear_filters_btn_);
    period->addStretch(1);
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(8);
    grid_->setVerticalSpacing(6);
    // The grid is still empty here, so this call places the groups although one_row_ is already
    // true.
    place_groups(true);

    student_typing_ = new QTimer(this);
    student_typing_->setSingleShot(true);
    // Each key starts the 250 ms again: keys at 0, 100 and 200 ms lead to a single apply at 450
    // ms.
    student_typing_->setInterval(250);
    connect(student_typing_, &QTimer::timeout, this, &ResultFilterBar::apply);
    // textEdited comes only from the user's typing, so emptying the entry in clear() does not
    // start the timer.
    connect(student_filter_, &QLineEdit::textEdited, this, [this] { student_typing_->start(); });
    connect(student_filter_, &QLineEdit::returnPressed, this, &ResultFilterBar::apply);
    for (QComboBox* menu : {class_filter_, dictation_filter_, poste_filter_}) {
        // activated comes only from the user's choice, not from setCurrentIndex, so filling a menu
        // again does not send a filter out.
        connect(menu, &QComboBox::activated, this, &ResultFilterBar::apply);
    }
    connect(from_filter_, &DayField::day_changed, this, &ResultFilterBar::apply);
    connect(to_filter_, &DayField::day_changed, this, &ResultFilterBar::apply);
    connect(score_filter_, &QSpinBox::valueChanged, this, &ResultFilterBar::apply);
    connect(clear_filters_btn_, &QPushButton::clicked, this, &ResultFilterBar::clear);
}

// Adds the least widths of both groups and the gap between them: groups of 520 and 440 px need 520
// + 8 + 440 = 968 px. A hidden PC menu takes no room in its layout, so the sum changes when it is
// shown.
int ResultFilterBar::one_row_width() const {
    return choices_group_->minimumSizeHint().width() + grid_->horizontalSpacing() +
           period_group_->minimumSizeHint().width();
}

void ResultFilterBar::place_groups(bool one_row) {
    // Resizing calls this again and again, so an arrangement already in place is left alone. The
    // count tells the first call, when the grid holds nothing, from the later ones.
    if (one_row == one_row_ && grid_->count() == 2) {
        return;
    }
    one_row_ = one_row;
    grid_->removeWidget(choices_group_);
    grid_->removeWidget(period_group_);
    grid_->addWidget(choices_group_, 0, 0);
    // On one row the period goes to row 0, column 1; otherwise to row 1, column 0, under the
    // menus.
    grid_->addWidget(period_group_, one_row ? 0 : 1, one_row ? 1 : 0);
    grid_->setColumnStretch(0, 1);
    grid_->setColumnStretch(1, 0);
}

void ResultFilterBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The width needed comes from the groups themselves, not from where they stand now, so
    // changing the arrangement does not change the answer.
    place_groups(width() >= one_row_width());
}

void ResultFilterBar::apply() {
    // Without this, a name typed just before another change would send the same filter a second
    // time when its pause ends.
    student_typing_->stop();
    Q_EMIT filter_changed(filter());
}

void ResultFilterBar::clear() {
    {
        // The score's setValue would otherwise run apply by itself, and clearing would send the
        // filter twice. The block ends before the one apply below.
        const QSignalBlocker a(class_filter_), b(dictation_filter_), c(student_filter_), d(from_filter_), e(to_filter_),
            f(score_filter_), g(poste_filter_);
        class_filter_->setCurrentIndex(0);
        dictation_filter_->setCurrentIndex(0);
        poste_filter_->setCurrentIndex(0);
        student_filter_->clear();
        from_filter_->set_date(std::nullopt);
        to_filter_->set_date(std::nullopt);
        score_filter_->setValue(0);
    }
    apply();
}

void ResultFilterBar::refill_menus(const ResultChoices& choices) {
    const auto refill = [](QComboBox* menu, const QString& all, const std::vector<std::string>& values,
                           bool name_empty) {
        // The choice is remembered by its value, since its place can shift: "6B" at index 2 may
        // come back at index 1. The "all" entry has no data, so an invalid value here stands for
        // it.
        const QVariant chosen = menu->currentData();
        const QSignalBlocker quiet(menu);
        menu->clear();
        menu->addItem(all);
        for (const std::string& value : values) {
            // A class without a name gets a readable text, but its data stays the stored empty
            // value, which filter() passes on.
            menu->addItem(name_empty ? class_display_name(value) : qs(value), qs(value));
            menu->setItemData(menu->count() - 1, qs(value), Qt::ToolTipRole);
        }
        const int index = chosen.isValid() ? menu->findData(chosen) : 0;
        // findData gives -1 for a value no longer offered, and the menu falls back to "all". No
        // filter_changed follows, so a caller that needs the resulting filter reads filter()
        // afterwards.
        menu->setCurrentIndex(index < 0 ? 0 : index);
    };
    refill(class_filter_, QStringLiteral("Toutes les classes"), choices.classes, true);
    refill(dictation_filter_, QStringLiteral("Toutes les dictées"), choices.dictations, false);
    refill(poste_filter_, QStringLiteral("Tous les postes"), choices.postes, false);
}

void ResultFilterBar::set_shows_poste(bool shown) {
    shows_poste_ = shown;
    poste_filter_->setVisible(shown);
    // The PC menu's room comes from the class menu's.
    class_filter_->setMinimumWidth(shown ? 130 : 150);
    // The bar's own width may not change here, so no resize can be counted on to choose the
    // arrangement again.
    place_groups(width() >= one_row_width());
}

ResultFilter ResultFilterBar::filter() const {
    ResultFilter filter;
    // Both 0, the "all" entry, and -1, a menu not filled yet, leave the field unset.
    if (class_filter_->currentIndex() > 0) {
        filter.cls = class_filter_->currentData().toString().toStdString();
    }
    if (dictation_filter_->currentIndex() > 0) {
        filter.dictation = dictation_filter_->currentData().toString().toStdString();
    }
    // A hidden PC menu keeps its choice, so shows_poste_ is what keeps that choice out of the
    // filter.
    if (shows_poste_ && poste_filter_->currentIndex() > 0) {
        filter.poste = poste_filter_->currentData().toString().toStdString();
    }
    filter.student = student_filter_->text().trimmed().toStdString();
    const auto iso = [](QDate day) {
        return day.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    };
    // A limit without a day leaves its field unset, and the period stays open on that side.
    if (const std::optional<QDate> from = from_filter_->date()) {
        filter.since_utc = local_day_start_utc(iso(*from));
    }
    if (const std::optional<QDate> to = to_filter_->date()) {
        filter.before_utc = local_day_start_utc(iso(*to), 1);
    }
    if (score_filter_->value() > 0) {
        filter.score_below = score_filter_->value();
    }
    return filter;
}

// Reads the entry as it is now, so during the typing pause it can be ahead of the last filter
// emitted.
std::string ResultFilterBar::typed_student() const {
    return trim_white_space(student_filter_->text().toStdString());
}

} // namespace velora
