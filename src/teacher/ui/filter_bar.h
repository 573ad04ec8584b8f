#pragma once

#include "store/result_query.h"

#include <QString>
#include <QWidget>

#include <string>

class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;

namespace velora {

class DayField;

// How a class is named in the menus and titles: "(sans classe)" for the results without one.
QString class_display_name(const std::string& cls);

// The results' filter bar: class, dictation, PC (with the server's rows), pupil, period and
// score. Each change the teacher makes emits the filter the bar now asks for; a typed name
// waits for a pause first, so each key does not query again.
class ResultFilterBar final : public QWidget {
    Q_OBJECT

public:
    explicit ResultFilterBar(QWidget* parent);

    // The filter the controls ask for now.
    ResultFilter filter() const;
    // The pupil's name as typed (blanks around it aside); "" when none.
    std::string typed_student() const;

    // Emits the filter at once, a typed name's pause cut short.
    void apply();
    // Empties every control, then emits the filter (no filter at all).
    void clear();
    // The menus offer what is stored; a choice made before stays chosen while it is still offered.
    void refill_menus(const ResultChoices& choices);
    // The PC menu is offered, and asked, only with the results server's rows.
    void set_shows_poste(bool shown);

    // True while the bar's controls fit on one row.
    bool is_one_row() const { return one_row_; }

Q_SIGNALS:
    void filter_changed(const ResultFilter& filter);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The width the whole bar needs on one row.
    int one_row_width() const;
    void place_groups(bool one_row);

    QGridLayout* grid_ = nullptr;
    QWidget* choices_group_ = nullptr;
    QWidget* period_group_ = nullptr;
    bool one_row_ = true;
    QComboBox* class_filter_ = nullptr;
    QComboBox* dictation_filter_ = nullptr;
    QComboBox* poste_filter_ = nullptr;
    QLineEdit* student_filter_ = nullptr;
    DayField* from_filter_ = nullptr;
    DayField* to_filter_ = nullptr;
    QSpinBox* score_filter_ = nullptr;
    QPushButton* clear_filters_btn_ = nullptr;
    QTimer* student_typing_ = nullptr;
    bool shows_poste_ = false;
};

} // namespace velora
