/*
 * Holds an optional day that the teacher can type or pick in a popup calendar. Typed text goes
 * through take_typed and parse_typed_day, a calendar click comes straight from the popup, and both
 * end in set_date, which stores the day and rewrites the text in one format. Each path compares
 * the new day with date_ before storing it, so day_changed is emitted only when the day really
 * differs. Text that is no day leaves date_ alone and only marks the edit as wrong.
 */
#include "teacher/ui/day_field.h"

#include "base/ui/theme.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QToolButton>

namespace velora {

namespace {

const QString DAY_FORMAT = QStringLiteral("dd/MM/yyyy");

} // namespace

std::optional<QDate> parse_typed_day(const QString& text) {
    // Anchored at both ends, so extra words fail, and a three-digit year fails too. The separators
    // need not match each other: "4-1/27" gives 4, 1 and 27.
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{2}|\\d{4})\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    int year = match.captured(3).toInt();
    // The test is on the digits typed, not the value: "27" becomes 2027, while "0027" stays the
    // year 27.
    if (match.captured(3).size() == 2) {
        year += 2000;
    }
    // The pattern lets through numbers such as 31/02 or 45/13; QDate turns them into an invalid
    // date, which ends as nullopt.
    const QDate day(year, match.captured(2).toInt(), match.captured(1).toInt());
    return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
}

DayField::DayField(QWidget* parent, const QString& name) : QWidget(parent) {
    setObjectName(name);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(name + QStringLiteral("_edit"));
    edit_->setPlaceholderText(QStringLiteral("jj/mm/aaaa"));
    edit_->setClearButtonEnabled(true);
    // Room for "04/01/2027" and the clear button.
    edit_->setFixedWidth(edit_->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 28);
    row->addWidget(edit_);
    calendar_btn_ = new QToolButton(this);
    calendar_btn_->setObjectName(name + QStringLiteral("_calendar_btn"));
    calendar_btn_->setText(QStringLiteral("\U0001F4C5"));
    calendar_btn_->setToolTip(QStringLiteral("Choisir dans le calendrier"));
    // A click on the button leaves the keyboard focus in the edit, so it does not count as leaving
    // the field with a half-typed day.
    calendar_btn_->setFocusPolicy(Qt::NoFocus);
    row->addWidget(calendar_btn_);

    // A window of its own that closes when the teacher clicks elsewhere.
    calendar_ = new QCalendarWidget(this);
    calendar_->setObjectName(name + QStringLiteral("_calendar"));
    calendar_->setWindowFlags(Qt::Popup);
    calendar_->setLocale(QLocale(QLocale::French, QLocale::France));
    calendar_->setFirstDayOfWeek(Qt::Monday);
    calendar_->setGridVisible(true);
    calendar_->hide();

    connect(edit_, &QLineEdit::editingFinished, this, &DayField::take_typed);
    // The clear button empties the field at once: no limit, as "Effacer les filtres" does.
    connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty() && date_) {
            take_typed();
        }
    });
    connect(calendar_btn_, &QToolButton::clicked, this, &DayField::open_calendar);
    connect(calendar_, &QCalendarWidget::clicked, this, [this](QDate day) {
        calendar_->hide();
        // Compared before set_date, which overwrites date_.
        const bool changed = date_ != day;
        set_date(day);
        if (changed) {
            Q_EMIT day_changed();
        }
    });
}

void DayField::set_date(std::optional<QDate> day) {
    // date_ holds a valid day or nothing, so an invalid QDate is stored as nullopt.
    date_ = day && day->isValid() ? day : std::nullopt;
    const QSignalBlocker quiet(edit_);
    edit_->setText(date_ ? date_->toString(DAY_FORMAT) : QString());
    show_validity(true);
}

void DayField::open_calendar() {
    const QDate start = date_ ? *date_ : calendar_start_ ? calendar_start_() : QDate::currentDate();
    calendar_->setSelectedDate(start);
    calendar_->setCurrentPage(start.year(), start.month());
    calendar_->adjustSize();
    // A popup is a window of its own, so it is placed in screen coordinates, at the field's lower
    // left corner.
    calendar_->move(mapToGlobal(QPoint(0, height())));
    calendar_->show();
    calendar_->setFocus(Qt::PopupFocusReason);
}

void DayField::take_typed() {
    // Spaces alone count as an empty field: typed stays nullopt, which means no limit.
    const QString text = edit_->text().trimmed();
    std::optional<QDate> typed;
    if (!text.isEmpty()) {
        typed = parse_typed_day(text);
        if (!typed) {
            show_validity(false); // the limit in force stays until a day is typed
            return;
        }
    }
    const bool changed = typed != date_;
    // Runs even when the day is the same, so "4/1/27" is rewritten as "04/01/2027" and an earlier
    // error mark goes away.
    set_date(typed);
    if (changed) {
        Q_EMIT day_changed();
    }
}

void DayField::show_validity(bool valid) {
    edit_->setStyleSheet(
        valid ? QString() : QStringLiteral("QLineEdit { border: 1px solid %1; }").arg(theme_hex(ThemeRole::error)));
    edit_->setToolTip(valid ? QString() : QStringLiteral("Date attendue : jj/mm/aaaa (par exemple 04/01/2027)."));
}

} // namespace velora
