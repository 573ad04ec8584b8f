/*
 * Drives the pupil's tab through a first correction, the return to the typed text and the second
 * correction, then reads the stored results back from the database. The helpers stand in for the
 * pupil: one sets up the dictation, one fills the fields, one edits a word with key events, and
 * one reads the wavy underlines. Each test builds its own fixture, so results never mix between
 * tests. The order matters: the text is entered, the correction is clicked and waited for, and
 * only then are labels and rows read. The second test covers the cases where the second try is
 * refused.
 */
#include "correction/ui/correction_view.h"
#include "dictation/live_settings.h"
#include "store/result_query.h"
#include "store/results_store.h"
#include "support/ui/qtest_main.h"
#include "support/ui/student_widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QtTest>

using namespace velora;

namespace {

// The returned function runs later, when the fixture calls it with its paths, so [=] copies the
// text instead of keeping a reference to the caller's temporary string.
std::function<void(const AppPaths&)> one_dictation(const std::string& text) {
    return [=](const AppPaths& paths) {
        test::write_file(paths.dictees_dir / "CM1" / "Le chat.txt", text);
    };
}

void type_in(QWidget& app, const QString& name, const QString& text) {
    test::student_name_entry(app)->setText(name);
    test::dictation_text_entry(app)->setPlainText(text);
    // Called once both fields are filled, so that the controls reflect the name and the text
    // before a test clicks a button.
    test::student_tab(app).update_controls();
}

// The underlined stretches of the text area, in order.
QStringList underlined(QWidget& app) {
    QStringList words;
    // The marks are extra selections, which Qt draws over the document without changing it. That
    // is why the plain text can be compared separately. Selections with another underline style
    // are skipped.
    for (const QTextEdit::ExtraSelection& mark : test::dictation_text_entry(app)->extraSelections()) {
        if (mark.format.underlineStyle() == QTextCharFormat::WaveUnderline) {
            words << mark.cursor.selectedText();
        }
    }
    return words;
}

// The pupil puts the cursor after `word` in the text area and replaces it, key by key.
void retype(QWidget& app, const QString& word, const QString& with) {
    QTextEdit* area = test::dictation_text_entry(app);
    // Finds the first occurrence only. In "Le chat dort sur le tapi." the word "tapi" starts at
    // 20, so the cursor goes to 24, just before the full stop, and four backspaces leave the rest
    // of the sentence alone.
    const int at = area->toPlainText().indexOf(word);
    QVERIFY(at >= 0);
    QTextCursor cursor = area->textCursor();
    cursor.setPosition(at + static_cast<int>(word.size()));
    // textCursor() returns a copy, so the moved cursor has to be set back on the text area to take
    // effect.
    area->setTextCursor(cursor);
    area->setFocus();
    for (qsizetype i = 0; i < word.size(); ++i) {
        QTest::keyClick(area, Qt::Key_Backspace);
    }
    QTest::keyClicks(area, with);
}

} // namespace

class SecondTryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Type with errors, correct, "Corriger mon texte", fix, correct again: two linked results.
    void the_pupil_corrects_their_own_text_once_and_both_scores_are_shown() {
        test::StudentFixture f(one_dictation("Le chat dort sur le tapis.\n"));
        StudentTab& app = f.tab();
        type_in(app, QStringLiteral("Léa"), QStringLiteral("Le chat dors sur le tapi."));
        // isVisibleTo asks whether the button would show if the tab were shown, so the check does
        // not depend on a window being on screen.
        QVERIFY2(!test::button(app, "second_try_button")->isVisibleTo(&app), "before any correction");
        QTest::mouseClick(test::button(app, "correct_button"), Qt::LeftButton);
        test::wait_for_correction(app);
        // The reference has seven tokens, the full stop included, and two are wrong: 5 / 7 is 71.4
        // %, shown as 71.
        QCOMPARE(test::correction_label(app, "correction_score")->text(), QStringLiteral("71\u00A0%"));
        QPushButton* again = test::button(app, "second_try_button");
        QVERIFY(again->isVisibleTo(&app));
        QCOMPARE(again->text(), QStringLiteral("✏️ Corriger mon texte"));

        // Their own text back, writable, the wrong words underlined but not corrected.
        QTest::mouseClick(again, Qt::LeftButton);
        QVERIFY(!test::student_tab(app).shows_correction());
        QTextEdit* area = test::dictation_text_entry(app);
        QVERIFY(area->isVisibleTo(&app));
        QVERIFY(!area->isReadOnly());
        QCOMPARE(area->toPlainText(), QStringLiteral("Le chat dors sur le tapi."));
        QCOMPARE(underlined(app), (QStringList{QStringLiteral("dors"), QStringLiteral("tapi")}));
        QVERIFY(!again->isVisibleTo(&app));

        retype(app, QStringLiteral("dors"), QStringLiteral("dort"));
        // The position is searched again in the current text, so the first replacement cannot
        // shift the second.
        retype(app, QStringLiteral("tapi"), QStringLiteral("tapis"));
        QCOMPARE(area->toPlainText(), QStringLiteral("Le chat dort sur le tapis."));
        QVERIFY(test::button(app, "correct_button")->isEnabled());
        QTest::mouseClick(test::button(app, "correct_button"), Qt::LeftButton);
        test::wait_for_correction(app);

        QCOMPARE(test::correction_label(app, "correction_score")->text(), QStringLiteral("100\u00A0%"));
        QCOMPARE(test::correction_label(app, "correction_attempts")->text(),
                 QStringLiteral("1er essai 71 % → 2e essai 100 %"));
        QVERIFY(test::correction_label(app, "correction_attempts")->isVisibleTo(&app));
        QVERIFY2(!again->isVisibleTo(&app), "two tries at most");

        const std::vector<ResultRow> rows = query_results(f.paths().db_path);
        QCOMPARE(rows.size(), size_t(2));
        // The newest result comes first: rows[0] is the second try and rows[1] the first.
        QCOMPARE(rows[1].attempt, 1);
        QCOMPARE(rows[1].score, 71);
        QCOMPARE(rows[0].attempt, 2);
        QCOMPARE(rows[0].score, 100);
        // The second row also carries the first score, so both scores can be shown from that row
        // alone.
        QCOMPARE(rows[0].first_score, 71);
        QCOMPARE(rows[0].student_text, std::string("Le chat dort sur le tapis."));
        const std::optional<ResultDetail> second = find_result(f.paths().db_path, rows[0].id);
        QVERIFY(second);
        // The link is checked by uid: the second result names the uid of the first row.
        QCOMPARE(second->provenance.first_uid.value_or(""), result_uid(f.paths().db_path, rows[1].id));
        QCOMPARE(second->provenance.voice.value_or(""), std::string("fr"));

        // No third try, even asked for directly.
        test::student_tab(app).start_second_try();
        QVERIFY(test::student_tab(app).shows_correction());
    }

    // A copy without a mistake, or a teacher who turned the setting off: no second try.
    void no_button_without_a_mistake_or_with_the_setting_off_data() {
        QTest::addColumn<bool>("setting");
        QTest::addColumn<QString>("typed");
        // Each row leaves a single reason to refuse: here there is a mistake, "dors", but the
        // setting is off; in the next row the setting is on but the text is right.
        QTest::addRow("setting off") << false << QStringLiteral("Le chat dors sur le tapis.");
        QTest::addRow("nothing to correct") << true << QStringLiteral("Le chat dort sur le tapis.");
    }
    void no_button_without_a_mistake_or_with_the_setting_off() {
        QFETCH(bool, setting);
        QFETCH(QString, typed);
        test::StudentFixture f(one_dictation("Le chat dort sur le tapis.\n"));
        // Set before the correction, so the setting is already in place when the tab decides
        // whether to offer the button.
        f.shared()->live_settings->set_second_try(setting);
        StudentTab& app = f.tab();
        type_in(app, QStringLiteral("Léa"), typed);
        QTest::mouseClick(test::button(app, "correct_button"), Qt::LeftButton);
        test::wait_for_correction(app);
        QVERIFY(test::student_tab(app).shows_correction());
        QVERIFY(!test::button(app, "second_try_button")->isVisibleTo(&app));
        test::student_tab(app).start_second_try();
        QVERIFY(test::student_tab(app).shows_correction());
        // One row only: the refused second try stored nothing.
        QCOMPARE(query_results(f.paths().db_path).size(), size_t(1));
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the moc output has to be included after
// it.
VELORA_QTEST_MAIN(SecondTryTest)
#include "second_try_test.moc"
