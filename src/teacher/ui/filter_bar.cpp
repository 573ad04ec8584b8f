#include "teacher/ui/filter_bar.h"

#include "base/ui/qt_text.h"
#include "base/ui/theme.h"
#include "teacher/result_dates.h"
#include "teacher/ui/panel_label.h"
#include "text/utf8.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>

namespace velora {

namespace {

// The date the period filters show for "no limit".
const QDate NO_DATE(2000, 1, 1);

QComboBox* make_menu(QWidget* parent, const char* name, int minimum_width) {
    auto* menu = new QComboBox(parent);
    menu->setObjectName(QString::fromLatin1(name));
    menu->setMinimumWidth(minimum_width);
    menu->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return menu;
}

QDateEdit* make_date(QWidget* parent, const char* name) {
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    edit->setMinimumDate(NO_DATE);
    edit->setSpecialValueText(QStringLiteral("—"));
    edit->setDate(NO_DATE);
    edit->setFixedWidth(104);
    return edit;
}

} // namespace

QString class_display_name(const std::string& cls) {
    return cls.empty() ? QStringLiteral("(sans classe)") : qs(cls);
}

ResultFilterBar::ResultFilterBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("results_filter_bar"));
    auto* bar = new QHBoxLayout(this);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(4);
    class_filter_ = make_menu(this, "class_filter", 150);
    dictation_filter_ = make_menu(this, "dictation_filter", 130);
    // Offered while the results server's rows are shown; the bar then still fits the window's
    // width, its menus narrower rather than drawn over each other.
    poste_filter_ = make_menu(this, "poste_filter", 120);
    poste_filter_->hide();
    pupil_filter_ = new QLineEdit(this);
    pupil_filter_->setObjectName(QStringLiteral("pupil_filter"));
    pupil_filter_->setPlaceholderText(QStringLiteral("Élève"));
    pupil_filter_->setClearButtonEnabled(true);
    pupil_filter_->setFixedWidth(120);
    from_filter_ = make_date(this, "from_filter");
    to_filter_ = make_date(this, "to_filter");
    score_filter_ = new QSpinBox(this);
    score_filter_->setObjectName(QStringLiteral("score_filter"));
    score_filter_->setRange(0, 101);
    score_filter_->setSpecialValueText(QStringLiteral("—"));
    score_filter_->setSuffix(QStringLiteral(" %"));
    score_filter_->setFixedWidth(80);
    clear_filters_btn_ = new QPushButton(QStringLiteral("Effacer les filtres"), this);
    clear_filters_btn_->setObjectName(QStringLiteral("clear_filters_btn"));

    bar->addWidget(class_filter_);
    bar->addWidget(dictation_filter_, 1);
    bar->addWidget(poste_filter_);
    bar->addWidget(pupil_filter_);
    bar->addWidget(make_panel_label(this, QStringLiteral("du"), verdana(10)));
    bar->addWidget(from_filter_);
    bar->addWidget(make_panel_label(this, QStringLiteral("au"), verdana(10)));
    bar->addWidget(to_filter_);
    bar->addWidget(make_panel_label(this, QStringLiteral("score sous"), verdana(10)));
    bar->addWidget(score_filter_);
    bar->addWidget(clear_filters_btn_);

    pupil_typing_ = new QTimer(this);
    pupil_typing_->setSingleShot(true);
    pupil_typing_->setInterval(250);
    connect(pupil_typing_, &QTimer::timeout, this, &ResultFilterBar::apply);
    connect(pupil_filter_, &QLineEdit::textEdited, this, [this] { pupil_typing_->start(); });
    connect(pupil_filter_, &QLineEdit::returnPressed, this, &ResultFilterBar::apply);
    for (QComboBox* menu : {class_filter_, dictation_filter_, poste_filter_}) {
        connect(menu, &QComboBox::activated, this, &ResultFilterBar::apply);
    }
    connect(from_filter_, &QDateEdit::dateChanged, this, &ResultFilterBar::apply);
    connect(to_filter_, &QDateEdit::dateChanged, this, &ResultFilterBar::apply);
    connect(score_filter_, &QSpinBox::valueChanged, this, &ResultFilterBar::apply);
    connect(clear_filters_btn_, &QPushButton::clicked, this, &ResultFilterBar::clear);
}

void ResultFilterBar::apply() {
    pupil_typing_->stop();
    Q_EMIT filter_changed(filter());
}

void ResultFilterBar::clear() {
    {
        const QSignalBlocker a(class_filter_), b(dictation_filter_), c(pupil_filter_), d(from_filter_), e(to_filter_),
            f(score_filter_), g(poste_filter_);
        class_filter_->setCurrentIndex(0);
        dictation_filter_->setCurrentIndex(0);
        poste_filter_->setCurrentIndex(0);
        pupil_filter_->clear();
        from_filter_->setDate(NO_DATE);
        to_filter_->setDate(NO_DATE);
        score_filter_->setValue(0);
    }
    apply();
}

void ResultFilterBar::refill_menus(const ResultChoices& choices) {
    const auto refill = [](QComboBox* menu, const QString& all, const std::vector<std::string>& values,
                           bool name_empty) {
        const QVariant chosen = menu->currentData();
        const QSignalBlocker quiet(menu);
        menu->clear();
        menu->addItem(all);
        for (const std::string& value : values) {
            menu->addItem(name_empty ? class_display_name(value) : qs(value), qs(value));
            menu->setItemData(menu->count() - 1, qs(value), Qt::ToolTipRole);
        }
        const int index = chosen.isValid() ? menu->findData(chosen) : 0;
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
}

ResultFilter ResultFilterBar::filter() const {
    ResultFilter filter;
    if (class_filter_->currentIndex() > 0) {
        filter.cls = class_filter_->currentData().toString().toStdString();
    }
    if (dictation_filter_->currentIndex() > 0) {
        filter.dictation = dictation_filter_->currentData().toString().toStdString();
    }
    if (shows_poste_ && poste_filter_->currentIndex() > 0) {
        filter.poste = poste_filter_->currentData().toString().toStdString();
    }
    filter.pupil = pupil_filter_->text().trimmed().toStdString();
    const auto day_of = [](const QDateEdit* edit) {
        return edit->date().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    };
    if (from_filter_->date() > NO_DATE) {
        filter.since_utc = local_day_start_utc(day_of(from_filter_));
    }
    if (to_filter_->date() > NO_DATE) {
        filter.before_utc = local_day_start_utc(day_of(to_filter_), 1);
    }
    if (score_filter_->value() > 0) {
        filter.score_below = score_filter_->value();
    }
    return filter;
}

std::string ResultFilterBar::typed_pupil() const {
    return trim_white_space(pupil_filter_->text().toStdString());
}

} // namespace velora
