// The results' filter bar alone: what it emits when the teacher changes a control, without a
// window, a database or a panel behind it.
#include "support/ui/qtest_main.h"
#include "teacher/result_dates.h"
#include "teacher/ui/day_field.h"
#include "teacher/ui/filter_bar.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

#include <vector>

using namespace velora;

namespace {

// A bar with its emitted filters recorded, in order.
struct Bar {
    Bar() : bar(nullptr) {
        QObject::connect(&bar, &ResultFilterBar::filter_changed,
                         [this](const ResultFilter& filter) { emitted.push_back(filter); });
        bar.refill_menus(ResultChoices{{"", "CE2", "CM1"}, {"Le loup", "Dictée 1.2"}, {"PC-A", "PC-B"}});
    }

    template <typename T> T* find(const char* name) {
        T* child = bar.findChild<T*>(QString::fromLatin1(name));
        if (child == nullptr) {
            qFatal("no %s", name);
        }
        return child;
    }

    void pick(const char* menu_name, const QString& text) {
        auto* menu = find<QComboBox>(menu_name);
        const int index = menu->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        menu->setCurrentIndex(index);
        Q_EMIT menu->activated(index);
    }

    // Types a day as the teacher does, over what the field showed, Entrée last.
    void type_day(const char* field_name, const QString& text) {
        QLineEdit* edit = find<DayField>(field_name)->edit();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    ResultFilterBar bar;
    std::vector<ResultFilter> emitted;
};

} // namespace

class FilterBarTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every control emits the whole filter the bar now asks for, the others' choices kept.
    void each_change_emits_the_whole_filter() {
        Bar b;
        b.pick("class_filter", QStringLiteral("CM1"));
        b.pick("dictation_filter", QStringLiteral("Dictée 1.2"));
        b.find<QSpinBox>("score_filter")->setValue(50);
        b.type_day("from_filter", QStringLiteral("27/10/2025"));
        b.type_day("to_filter", QStringLiteral("28/10/25"));
        QCOMPARE(b.emitted.size(), std::size_t{5});
        ResultFilter expected;
        expected.cls = "CM1";
        expected.dictation = "Dictée 1.2";
        expected.score_below = 50;
        expected.since_utc = local_day_start_utc("2025-10-27");
        expected.before_utc = local_day_start_utc("2025-10-28", 1);
        QVERIFY(b.emitted.back() == expected);
        QVERIFY(b.emitted.back() == b.bar.filter());
        QCOMPARE(b.emitted.front().cls, std::optional<std::string>("CM1"));
        QVERIFY(!b.emitted.front().dictation);

        // "(sans classe)" asks for the results stored without a class, not for no filter.
        b.pick("class_filter", QStringLiteral("(sans classe)"));
        QCOMPARE(b.bar.filter().cls, std::optional<std::string>(""));
        b.pick("class_filter", QStringLiteral("Toutes les classes"));
        QVERIFY(!b.bar.filter().cls);
    }

    // A typed name is emitted once, after the pause, not at each key; Entrée does not wait.
    void a_typed_name_waits_for_a_pause() {
        Bar b;
        auto* student = b.find<QLineEdit>("pupil_filter");
        QTest::keyClicks(student, QStringLiteral(" Zoe "));
        QVERIFY(b.emitted.empty()); // no event loop turn yet: the pause has not ended
        QTRY_COMPARE(b.emitted.size(), std::size_t{1});
        QCOMPARE(b.emitted.back().student, std::string("Zoe"));
        QCOMPARE(b.bar.typed_student(), std::string("Zoe"));

        QTest::keyClicks(student, QStringLiteral("x"));
        QTest::keyClick(student, Qt::Key_Return);
        QCOMPARE(b.emitted.size(), std::size_t{2});
        QCOMPARE(b.emitted.back().student, std::string("Zoe x"));
        // Entrée cut the pause short: no second emission of the same name follows.
        for (QTimer* timer : b.bar.findChildren<QTimer*>()) {
            QVERIFY(!timer->isActive());
        }
    }

    // The PC menu is asked only while it is offered (the results server's rows).
    void the_pc_menu_counts_only_while_shown() {
        Bar b;
        auto* poste = b.find<QComboBox>("poste_filter");
        QVERIFY(poste->isHidden());
        poste->setCurrentIndex(poste->findText(QStringLiteral("PC-B")));
        QVERIFY(!b.bar.filter().poste);
        b.bar.set_shows_poste(true);
        QVERIFY(!poste->isHidden());
        QCOMPARE(b.bar.filter().poste, std::optional<std::string>("PC-B"));
        // Back to this PC's results: the choice stays in the menu but asks nothing.
        b.bar.set_shows_poste(false);
        QVERIFY(poste->isHidden());
        QVERIFY(!b.bar.filter().poste);
    }

    // New menus keep a choice still offered; one no longer offered goes back to "all".
    void refilled_menus_keep_a_choice_still_offered() {
        Bar b;
        b.pick("class_filter", QStringLiteral("CM1"));
        b.pick("dictation_filter", QStringLiteral("Le loup"));
        const std::size_t before = b.emitted.size();
        b.bar.refill_menus(ResultChoices{{"CM1", "CM2"}, {"Conte"}, {}});
        QCOMPARE(b.emitted.size(), before); // refilling is not the teacher's change
        QCOMPARE(b.find<QComboBox>("class_filter")->currentText(), QStringLiteral("CM1"));
        QCOMPARE(b.bar.filter().cls, std::optional<std::string>("CM1"));
        QCOMPARE(b.find<QComboBox>("dictation_filter")->currentText(), QStringLiteral("Toutes les dictées"));
        QVERIFY(!b.bar.filter().dictation);
    }

    // Clearing empties every control and emits the empty filter once, not once a control.
    void clearing_emits_one_empty_filter() {
        Bar b;
        b.pick("class_filter", QStringLiteral("CE2"));
        b.find<QLineEdit>("pupil_filter")->setText(QStringLiteral("Léa"));
        b.type_day("to_filter", QStringLiteral("1/1/2025"));
        b.find<QSpinBox>("score_filter")->setValue(80);
        b.emitted.clear();
        b.find<QPushButton>("clear_filters_btn")->click();
        QCOMPARE(b.emitted.size(), std::size_t{1});
        QVERIFY(b.emitted.back() == ResultFilter{});
        QCOMPARE(b.find<QLineEdit>("pupil_filter")->text(), QString());
        QCOMPARE(b.find<DayField>("to_filter")->edit()->text(), QString());
    }

    void typed_days_read_in_french_order_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("day");
        QTest::addRow("whole") << QStringLiteral("04/01/2027") << QDate(2027, 1, 4);
        QTest::addRow("short") << QStringLiteral("4/1/27") << QDate(2027, 1, 4);
        QTest::addRow("dots") << QStringLiteral("4.1.2027") << QDate(2027, 1, 4);
        QTest::addRow("blanks") << QStringLiteral(" 31/12/2026 ") << QDate(2026, 12, 31);
        QTest::addRow("no such day") << QStringLiteral("31/02/2027") << QDate();
        QTest::addRow("iso") << QStringLiteral("2027-01-04") << QDate();
        QTest::addRow("no separators") << QStringLiteral("20122026") << QDate();
        QTest::addRow("words") << QStringLiteral("demain") << QDate();
    }

    // A day typed reaches the filter; a text that is no day changes nothing and is marked.
    void typed_days_read_in_french_order() {
        QFETCH(QString, typed);
        QFETCH(QDate, day);
        QCOMPARE(parse_typed_day(typed).value_or(QDate()), day);
        Bar b;
        b.type_day("from_filter", typed);
        if (day.isValid()) {
            QCOMPARE(b.emitted.size(), std::size_t{1});
            QCOMPARE(b.emitted.back().since_utc, local_day_start_utc(day.toString(Qt::ISODate).toStdString()));
            QCOMPARE(b.find<DayField>("from_filter")->edit()->text(), day.toString(QStringLiteral("dd/MM/yyyy")));
        } else {
            QVERIFY(b.emitted.empty());
            QCOMPARE(b.bar.filter().since_utc, std::nullopt);
            QVERIFY(!b.find<DayField>("from_filter")->edit()->styleSheet().isEmpty());
        }
    }

    // The calendar opens on the day shown, else on the other limit's, else on today; a pick filters.
    void the_calendar_opens_near_the_period_and_a_pick_filters() {
        Bar b;
        auto* from = b.find<DayField>("from_filter");
        auto* to = b.find<DayField>("to_filter");
        from->open_calendar();
        QCOMPARE(from->calendar()->selectedDate(), QDate::currentDate());
        QCOMPARE(from->calendar()->yearShown(), QDate::currentDate().year());
        from->calendar()->hide();
        b.type_day("to_filter", QStringLiteral("04/01/2027"));
        from->open_calendar();
        QCOMPARE(from->calendar()->selectedDate(), QDate(2027, 1, 4));
        Q_EMIT from->calendar()->clicked(QDate(2026, 12, 20));
        QVERIFY(from->calendar()->isHidden());
        QCOMPARE(from->edit()->text(), QStringLiteral("20/12/2026"));
        QCOMPARE(b.emitted.back().since_utc, local_day_start_utc("2026-12-20"));
        to->open_calendar();
        QCOMPARE(to->calendar()->selectedDate(), QDate(2027, 1, 4));
    }
};

VELORA_QTEST_MAIN(FilterBarTest)

#include "filter_bar_test.moc"
