// The accent palette under the pupil's text area, and the first-name hint beside the buttons.
#include "dictation/ui/accent_palette.h"
#include "support/ui/qtest_main.h"
#include "support/ui/student_widgets.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>

using namespace velora;

namespace {

// A text area with its palette and a first-name entry, as the student tab lays them out.
struct Bench {
    QWidget window;
    QLineEdit* entry = new QLineEdit(&window);
    QTextEdit* area = new QTextEdit(&window);
    AccentPalette* palette = new AccentPalette(area, &window);

    Bench() {
        auto* column = new QVBoxLayout(&window);
        column->addWidget(entry);
        column->addWidget(area);
        column->addWidget(palette);
        palette->also_type_into(entry);
        area->setAcceptRichText(false);
        window.show();
        QApplication::setActiveWindow(&window);
    }
    QPushButton* sign_button(int index) const {
        return test::find<QPushButton>(window, qPrintable(QStringLiteral("accent_btn_%1").arg(index)));
    }
    QPushButton* capitals() const { return test::find<QPushButton>(window, "capitals_btn"); }
};

// Palette order: é è ê ë à â ù û ü î ï ô ç œ æ « » ’ …
constexpr int E_ACUTE = 0;
constexpr int E_DIAERESIS = 3;
constexpr int A_GRAVE = 4;
constexpr int C_CEDILLA = 12;
constexpr int OE = 13;
constexpr int OPEN_QUOTE = 15;
constexpr int ELLIPSIS = 18;

} // namespace

class AccentPaletteTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void a_click_types_at_the_cursor_and_ctrl_z_takes_it_back_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("sign");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<bool>("capitals");
        QTest::addColumn<QString>("after");
        QTest::addRow("inside a word") << "lcole" << 1 << 1 << E_ACUTE << false << false << "lécole";
        QTest::addRow("at the end") << "Il a" << 4 << 4 << ELLIPSIS << false << false << "Il a…";
        QTest::addRow("over a selection") << "Le garcon dort" << 3 << 9 << C_CEDILLA << false << false << "Le ç dort";
        QTest::addRow("backwards selection") << "un coeur" << 6 << 4 << OE << false << false << "un cœur";
        QTest::addRow("shift gives the capital") << "cole" << 0 << 0 << E_ACUTE << true << false << "École";
        QTest::addRow("capitals toggle") << " la mer" << 0 << 0 << A_GRAVE << false << true << "À la mer";
        QTest::addRow("shift with capitals on gives the small one") << "x" << 1 << 1 << A_GRAVE << true << true << "xà";
        QTest::addRow("no capital of its own") << "No" << 2 << 2 << E_DIAERESIS << false << true << "Noë";
        QTest::addRow("guillemets stay guillemets") << "" << 0 << 0 << OPEN_QUOTE << true << false << "«";
    }
    void a_click_types_at_the_cursor_and_ctrl_z_takes_it_back() {
        QFETCH(QString, before);
        QFETCH(int, anchor);
        QFETCH(int, position);
        QFETCH(int, sign);
        QFETCH(bool, shift);
        QFETCH(bool, capitals);
        QFETCH(QString, after);
        Bench b;
        b.area->setPlainText(before);
        QTextCursor cursor = b.area->textCursor();
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        b.area->setTextCursor(cursor);
        b.area->setFocus();
        if (capitals) {
            QTest::mouseClick(b.capitals(), Qt::LeftButton);
            QVERIFY(b.capitals()->isChecked());
        }
        QTest::mouseClick(b.sign_button(sign), Qt::LeftButton, shift ? Qt::ShiftModifier : Qt::NoModifier);

        QCOMPARE(b.area->toPlainText(), after);
        // The cursor stands right after the sign, and the pupil keeps typing where they were.
        QCOMPARE(b.area->textCursor().position(), std::min(anchor, position) + 1);
        QVERIFY(b.area->hasFocus());
        QTest::keyClick(b.area, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(b.area->toPlainText(), before);
    }

    void the_buttons_show_the_capitals_while_majuscules_is_on() {
        Bench b;
        QCOMPARE(b.sign_button(E_ACUTE)->text(), QStringLiteral("é"));
        b.capitals()->click();
        QCOMPARE(b.sign_button(E_ACUTE)->text(), QStringLiteral("É"));
        QCOMPARE(b.sign_button(OE)->text(), QStringLiteral("Œ"));
        QCOMPARE(b.sign_button(ELLIPSIS)->text(), QStringLiteral("…"));
        b.capitals()->click();
        QCOMPARE(b.sign_button(OE)->text(), QStringLiteral("œ"));
    }

    void the_palette_never_takes_the_focus() {
        Bench b;
        for (QPushButton* button : b.window.findChildren<QPushButton*>()) {
            QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        }
    }

    void while_the_first_name_has_the_focus_the_sign_goes_there() {
        Bench b;
        b.entry->setText(QStringLiteral("Chlo"));
        b.entry->setFocus();
        QTest::mouseClick(b.sign_button(E_ACUTE), Qt::LeftButton);
        QCOMPARE(b.entry->text(), QStringLiteral("Chloé"));
        QVERIFY(b.area->toPlainText().isEmpty());
        QVERIFY(b.entry->hasFocus());
    }

    void the_palette_is_usable_exactly_while_the_text_area_is() {
        Bench b;
        QVERIFY(b.palette->isEnabled());
        b.area->setEnabled(false);
        QVERIFY(!b.palette->isEnabled());
        b.area->setEnabled(true);
        QVERIFY(b.palette->isEnabled());
        b.area->setReadOnly(true);
        QVERIFY(!b.palette->isEnabled());
        // A disabled palette types nothing, whatever calls it.
        b.palette->type_sign(E_ACUTE, false);
        QVERIFY(b.area->toPlainText().isEmpty());
        b.area->setReadOnly(false);
        b.area->hide();
        QVERIFY(!b.palette->isEnabled());
        b.area->show();
        QVERIFY(b.palette->isEnabled());
    }

    void in_the_student_tab_the_palette_follows_the_correction_view() {
        test::StudentFixture f(
            [](const AppPaths& p) { test::write_file(p.dictees_dir / "CM1" / "Chat.txt", "Le chat."); });
        StudentTab& page = f.tab();
        auto* palette = test::find<AccentPalette>(page, "accent_palette");
        QVERIFY(palette->isEnabled());
        test::show_a_correction(page);
        QVERIFY(!palette->isEnabled());
        test::pick(test::dict_combo(page), QStringLiteral("Chat"));
        QVERIFY(palette->isEnabled());
    }

    void the_hint_shows_while_the_first_name_is_empty() {
        test::StudentFixture f(
            [](const AppPaths& p) { test::write_file(p.dictees_dir / "CM1" / "Chat.txt", "Le chat."); });
        StudentTab& page = f.tab();
        f.show();
        auto* hint = test::find<QLabel>(page, "name_hint_label");
        QCOMPARE(hint->text(), QStringLiteral("Écris ton prénom pour commencer."));
        QCOMPARE(hint->palette().color(QPalette::WindowText), QColor(QStringLiteral("#1F6AA5")));
        QVERIFY(hint->isVisible());
        test::student_name_entry(page)->setText(QStringLiteral("   "));
        QVERIFY(hint->isVisible());
        test::student_name_entry(page)->setText(QStringLiteral("Léa"));
        QVERIFY(!hint->isVisible());
        test::student_name_entry(page)->clear();
        QVERIFY(hint->isVisible());
    }
};

VELORA_QTEST_MAIN(AccentPaletteTest)
#include "accent_palette_test.moc"
