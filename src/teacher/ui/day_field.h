#pragma once

#include <QDate>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QCalendarWidget;
class QLineEdit;
class QToolButton;

namespace velora {

// A day as the teacher types it: "04/01/2027", "4/1/2027" or "4/1/27" (a two-digit year is this
// century's); "/", "." and "-" all part the numbers. nullopt when it is no such day.
std::optional<QDate> parse_typed_day(const QString& text);

// A period filter's day: typed, or picked in a calendar that opens on the day shown, else on the
// day `calendar_start` gives (the other limit's, else today). Empty: no limit. The typed day is
// taken at Entrée or when the field is left; a text that is no day is shown as an error.
class DayField final : public QWidget {
    Q_OBJECT

public:
    DayField(QWidget* parent, const QString& name);

    // The day shown; nullopt when the field is empty or its text is no day.
    std::optional<QDate> date() const { return date_; }
    // Shows the day (none: empties the field) without emitting day_changed.
    void set_date(std::optional<QDate> day);
    void set_calendar_start(std::function<QDate()> start) { calendar_start_ = std::move(start); }

    // Opens the calendar on the day shown, else on the start day.
    void open_calendar();

    QLineEdit* edit() const { return edit_; }
    QCalendarWidget* calendar() const { return calendar_; }

Q_SIGNALS:
    // The teacher typed or picked another day, or emptied the field.
    void day_changed();

private:
    void take_typed();
    void show_validity(bool valid);

    QLineEdit* edit_ = nullptr;
    QToolButton* calendar_btn_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
    std::function<QDate()> calendar_start_;
    std::optional<QDate> date_;
};

} // namespace velora
