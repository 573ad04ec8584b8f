// The pupil's readable text: its size (Ctrl+plus, Ctrl+minus, "A−" "A+") and the dyslexia font.
#include "base/ui/reading_font.h"
#include "store/settings_store.h"
#include "support/ui/app_fixture.h"
#include "support/ui/qtest_main.h"
#include "support/ui/student_widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QTextBlock>
#include <QtTest>

using namespace velora;
namespace fs = std::filesystem;

namespace {

// Writes one text of two sentences below CM1. It is the default preparation of Window, and
// restarted_from calls it again, so a first and a second window offer the same content.
void one_dictation(const AppPaths& p) {
    test::write_file(p.dictees_dir / "CM1" / "Le chat.txt", "Le chat dort. Il fait beau.");
}

// The window shown and active, so its shortcuts work.
struct Window {
    test::AppFixture fixture;
    explicit Window(const std::function<void(const AppPaths&)>& prepare = one_dictation) : fixture(prepare) {
        app().show();
        QApplication::setActiveWindow(&app());
        // Shortcuts are delivered only to an active window, so without this wait the Ctrl keys
        // below could go nowhere. qFatal ends the whole program at once, since the return made by
        // QCOMPARE would leave just the constructor.
        if (!QTest::qWaitForWindowActive(&app())) {
            qFatal("window not active");
        }
    }
    DicteeApp& app() { return fixture.app(); }
    QTextEdit* area() { return test::dictation_text_entry(app()); }
    int area_size() { return area()->font().pointSize(); }
    // Reads the database file and not a widget, so a check on it shows that the choice was really
    // saved.
    std::optional<std::string> stored(const char* key) { return get_setting(fixture.paths().db_path, key); }
};

// Gives a second window the database the first one wrote, as after a restart. Only the path is
// captured, so the first window's files must still exist when the function runs. fs::copy_file
// without options fails if the target exists, so this preparation has to run before a database is
// made at p.db_path.
std::function<void(const AppPaths&)> restarted_from(const Window& first) {
    const fs::path db = first.fixture.paths().db_path;
    return [db](const AppPaths& p) {
        one_dictation(p);
        fs::copy_file(db, p.db_path);
    };
}

} // namespace

class TextDisplayTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The steps are of 2 points: 20, 22, 24, back to 22, then 24 by the button. Ten more clicks
    // would make 44 but stop at 32, and twelve down from there would make 8 but stop at 14; the
    // next Ctrl+plus gives the stored 16.
    void the_size_changes_by_keys_and_buttons_within_14_to_32_points_and_is_kept() {
        Window w;
        QCOMPARE(w.area_size(), 20);
        w.area()->setFocus();
        QTest::keyClick(w.area(), Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(w.area_size(), 22);
        QTest::keyClick(w.area(), Qt::Key_Equal, Qt::ControlModifier); // Ctrl+plus without Shift
        QCOMPARE(w.area_size(), 24);
        QTest::keyClick(w.area(), Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(w.area_size(), 22);
        QVERIFY(w.area()->toPlainText().isEmpty()); // no key reached the text
        test::button(w.app(), "text_larger_btn")->click();
        QCOMPARE(w.area_size(), 24);
        // The label has the true minus sign U+2212, which does not compare equal to an ASCII
        // hyphen.
        QCOMPARE(test::button(w.app(), "text_smaller_btn")->text(), QStringLiteral("A\u2212"));
        for (int i = 0; i < 10; ++i) {
            test::button(w.app(), "text_larger_btn")->click();
        }
        QCOMPARE(w.area_size(), 32);
        for (int i = 0; i < 12; ++i) {
            test::button(w.app(), "text_smaller_btn")->click();
        }
        QCOMPARE(w.area_size(), 14);
        QTest::keyClick(w.area(), Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(w.stored("text_size"), std::optional<std::string>("16"));
        QVERIFY(w.area()->hasFocus());

        // The correction view follows, the dictation under it a little smaller.
        test::show_a_correction(w.app());
        QCOMPARE(test::correction_text(w.app(), "corrected_text")->font().pointSize(), 16);
        QVERIFY(test::correction_text(w.app(), "reference_text")->font().pointSize() < 16);
        test::button(w.app(), "text_larger_btn")->click();
        QCOMPARE(test::correction_text(w.app(), "corrected_text")->font().pointSize(), 18);

        // The first window is still open here; the second starts from a copy of its database and
        // must take up the last size, 18, set while the correction was showing.
        Window again(restarted_from(w));
        QCOMPARE(again.area_size(), 18);
    }

    void the_dyslexia_font_is_a_students_choice_with_wider_lines() {
        Window w;
        test::show_tab(w.app(), "settings_tab");
        auto* check = test::find<QCheckBox>(w.app(), "dyslexia_check");
        // The teacher's section is locked while nobody is logged in; the pupil's option is not.
        QVERIFY(!test::find<QWidget>(w.app(), "settings_teacher_section")->isEnabled());
        QVERIFY(check->isEnabled() && !check->isChecked());
        check->click();
        QCOMPARE(w.stored("dyslexia_font"), std::optional<std::string>("1"));
        QCOMPARE(w.app().status_bar()->text(), QStringLiteral("Police adaptée à la dyslexie : Activée."));

        QCOMPARE(QFontInfo(w.area()->font()).family(), QStringLiteral("OpenDyslexic"));
        QCOMPARE(line_height(w.area()->document()), 150);
        // A new text keeps the spacing, and Ctrl+Z still undoes only what the pupil typed.
        w.area()->setPlainText(QStringLiteral("Le chat"));
        // setPlainText replaces the text's blocks, and the line height is a property of each
        // block, so it has to be set again after a new text.
        QCOMPARE(line_height(w.area()->document()), 150);
        // Setting the block format must not count as an edit; otherwise the first Ctrl+Z would
        // take back the spacing and not the pupil's words.
        QVERIFY(!w.area()->document()->isUndoAvailable());
        w.area()->moveCursor(QTextCursor::End);
        QTest::keyClick(w.area(), Qt::Key_Return);
        QTest::keyClicks(w.area(), QStringLiteral("dort"));
        // Return opened a new block; it must carry the 150 percent over from the one before.
        QCOMPARE(w.area()->document()->lastBlock().blockFormat().lineHeight(), 150.0);
        QTest::keyClick(w.area(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(w.area()->toPlainText().startsWith(QStringLiteral("Le chat")));
        QVERIFY(!w.area()->toPlainText().contains(QStringLiteral("dort")));
        QCOMPARE(line_height(w.area()->document()), 150);

        test::show_tab(w.app(), "student_tab");
        test::show_a_correction(w.app());
        QTextEdit* corrected = test::correction_text(w.app(), "corrected_text");
        QCOMPARE(QFontInfo(corrected->font()).family(), QStringLiteral("OpenDyslexic"));
        // 1.5 lines, and the room for the tags under the wrong words.
        QVERIFY2(line_height(corrected->document()) > 150,
                 qPrintable(QString::number(line_height(corrected->document()))));
        QCOMPARE(line_height(test::correction_text(w.app(), "reference_text")->document()), 150);

        Window again(restarted_from(w));
        QVERIFY(test::find<QCheckBox>(again.app(), "dyslexia_check")->isChecked());
        QCOMPARE(QFontInfo(again.area()->font()).family(), QStringLiteral("OpenDyslexic"));
        test::show_tab(again.app(), "settings_tab");
        test::find<QCheckBox>(again.app(), "dyslexia_check")->click();
        QCOMPARE(QFontInfo(again.area()->font()).family(), QStringLiteral("DejaVu Sans")); // Verdana's stand-in
        QCOMPARE(line_height(again.area()->document()), 100);
        QCOMPARE(again.stored("dyslexia_font"), std::optional<std::string>("0"));
    }
};

VELORA_QTEST_MAIN(TextDisplayTest)
#include "text_display_test.moc"
