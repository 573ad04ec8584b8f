// A dictation with gaps in the student tab: the gaps as fields and choice buttons in the given
// text, corrected on the gaps alone and stored as a result of mode "trous".
#include "dictation/ui/gap_text_view.h"
#include "store/results_store.h"
#include "support/ui/qtest_main.h"
#include "support/ui/student_widgets.h"

#include <QApplication>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

using namespace velora;

namespace {

void lay_out_dictations(const AppPaths& p) {
    test::write_file(p.dictees_dir / "CE2" / "Le saut.txt",
                     "Le chien fait un [[saut|seau|sot]]. Les [[enfants]] jouent dans la [[cour]].");
    test::write_file(p.dictees_dir / "CE2" / "Une dictée.txt", "Le chat dort.");
}

QString spelling(QWidget* w) {
    return w != nullptr ? w->property("spelling").toString() : QString();
}

} // namespace

class GapDictationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void a_gap_dictation_is_filled_by_keyboard_corrected_and_stored() {
        test::StudentFixture f(lay_out_dictations);
        StudentTab& page = f.tab();
        f.show();
        QApplication::setActiveWindow(&f.window());
        StudentTab& tab = test::student_tab(page);
        test::pick(test::dict_combo(page), QStringLiteral("Le saut"));
        auto* stack = test::find<QStackedWidget>(page, "writing_stack");
        auto* view = test::find<GapTextView>(page, "gap_text_view");
        QCOMPARE(stack->currentWidget(), view);
        // The reading reads whole sentences, the answers in their place.
        QCOMPARE(tab.sentences(),
                 (std::vector<std::string>{"Le chien fait un saut.", "Les enfants jouent dans la cour."}));

        // The choices, shuffled, are the three spellings; the given words are labels.
        auto* choices = test::find<QWidget>(page, "gap_choices_0");
        QStringList shown;
        for (QPushButton* b : choices->findChildren<QPushButton*>()) {
            shown << spelling(b);
        }
        shown.sort();
        QCOMPARE(shown, (QStringList{QStringLiteral("saut"), QStringLiteral("seau"), QStringLiteral("sot")}));
        QVERIFY(!test::button(page, "correct_button")->isEnabled());

        test::student_name_entry(page)->setText(QStringLiteral("Léa"));
        QVERIFY2(!test::button(page, "correct_button")->isEnabled(), "no gap filled yet");
        tab.focus_for_typing();
        QVERIFY2(choices->isAncestorOf(QApplication::focusWidget()), "the focus goes to the first gap");
        // The arrows move through the choices to "saut", Space picks it.
        for (int i = 0; i < 3 && spelling(QApplication::focusWidget()) != QStringLiteral("saut"); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        }
        QCOMPARE(spelling(QApplication::focusWidget()), QStringLiteral("saut"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(qobject_cast<QPushButton*>(QApplication::focusWidget())->isChecked());
        QVERIFY(test::button(page, "correct_button")->isEnabled());
        // Tab leaves the choices for the fields: one wrong answer, one right.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), test::find<QWidget>(page, "gap_entry_1"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("enfant"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("cour"));
        QCOMPARE(view->answers(), (std::vector<std::string>{"saut", "enfant", "cour"}));

        QTest::mouseClick(test::button(page, "correct_button"), Qt::LeftButton);
        QVERIFY(tab.shows_correction());
        QCOMPARE(test::result_label(page)->text(), QStringLiteral("Score : 67% | 1 erreur sur 3 mots à écrire"));
        QCOMPARE(test::correction_label(page, "correction_count")->text(),
                 QStringLiteral("1 erreur sur 3 mots à écrire"));
        QVERIFY(test::correction_text(page, "corrected_text")
                    ->toPlainText()
                    .contains(QStringLiteral("Les enfant (enfants) jouent")));

        const std::vector<ResultRow> rows = query_results(f.paths().db_path);
        QCOMPARE(rows.size(), std::size_t{1});
        QCOMPARE(rows[0].total_words, std::optional<std::int64_t>(3));
        QCOMPARE(rows[0].mistakes, std::optional<std::int64_t>(1));
        QCOMPARE(rows[0].student_text, std::string("Le chien fait un saut. Les enfant jouent dans la cour."));
        QCOMPARE(result_mode(f.paths().db_path, rows[0].id), std::string(RESULT_MODE_GAPS));

        // A whole dictation brings the text area back.
        test::pick(test::dict_combo(page), QStringLiteral("Une dictée"));
        QCOMPARE(stack->currentWidget(), test::dictation_text_entry(page));
    }
};

VELORA_QTEST_MAIN(GapDictationTest)
#include "gap_dictation_test.moc"
