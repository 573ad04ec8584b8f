// A dictation with gaps in the student tab: the gaps as fields and choice buttons in the given
// text, corrected on the gaps alone and stored as a result of mode "trous".
#include "dictation/ui/accent_palette.h"
#include "dictation/ui/draft_keeper.h"
#include "dictation/ui/gap_text_view.h"
#include "store/drafts_store.h"
#include "store/results_store.h"
#include "support/ui/qtest_main.h"
#include "support/ui/student_widgets.h"

#include <QApplication>
#include <QLineEdit>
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
        test::wait_for_correction(page);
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

    // The answers are the typing of a gap dictation: kept as its draft, back with its dictation and
    // first name, also in a tab made afresh on the same data (the program started again).
    void gap_answers_are_kept_as_a_draft_and_come_back() {
        test::StudentFixture f(lay_out_dictations);
        StudentTab& page = f.tab();
        test::pick(test::dict_combo(page), QStringLiteral("Le saut"));
        test::student_name_entry(page)->setText(QStringLiteral("Léa"));
        auto* view = test::find<GapTextView>(page, "gap_text_view");
        view->set_answers({"seau", "", "cour"});
        QCOMPARE(view->answers(), (std::vector<std::string>{"seau", "", "cour"}));

        // Typing in a field saves it within a second, as text typing does.
        test::find<QLineEdit>(page, "gap_entry_1")->setText(QStringLiteral("enfants"));
        QVERIFY(f.wait_until([&] {
            page.drafts().flush(std::chrono::seconds(1));
            const std::optional<Draft> draft = find_draft(f.paths().db_path, {"CE2", "Le saut", "Léa"});
            return draft && gap_answers_of_draft(draft->text) == std::vector<std::string>{"seau", "enfants", "cour"};
        }));

        // The program started again: a new tab on the same data finds Léa's answers.
        auto* again = new StudentTab(f.shared(), &f.window());
        again->load_classes();
        test::pick(test::class_combo(*again), QStringLiteral("CE2"));
        test::pick(test::dict_combo(*again), QStringLiteral("Le saut"));
        test::student_name_entry(*again)->setText(QStringLiteral("lea"));
        QCOMPARE(test::find<GapTextView>(*again, "gap_text_view")->answers(),
                 (std::vector<std::string>{"seau", "enfants", "cour"}));
        QVERIFY(test::button(*again, "correct_button")->isEnabled());

        // Corrected and stored: the draft goes.
        again->correct_student_dictation();
        test::wait_for_correction(*again);
        QVERIFY(again->shows_correction());
        QVERIFY(f.wait_until([&] {
            again->drafts().flush(std::chrono::seconds(1));
            return !find_draft(f.paths().db_path, {"CE2", "Le saut", "Léa"}).has_value();
        }));
    }

    // Each spelling can be picked without a mouse, wherever the shuffle put it: the arrows go
    // round the row (also past its end), Space picks, Tab goes on to the next gap.
    void every_choice_is_picked_by_keyboard_and_tab_goes_on_to_the_next_gap() {
        for (const QString& wanted : {QStringLiteral("saut"), QStringLiteral("seau"), QStringLiteral("sot")}) {
            test::StudentFixture f(lay_out_dictations);
            StudentTab& page = f.tab();
            f.show();
            QApplication::setActiveWindow(&f.window());
            QVERIFY(QTest::qWaitForWindowActive(&f.window()));
            test::pick(test::dict_combo(page), QStringLiteral("Le saut"));
            test::student_name_entry(page)->setText(QStringLiteral("Léa"));
            page.focus_for_typing();
            // Left, going round backwards from the first.
            for (int i = 0; i < 3 && spelling(QApplication::focusWidget()) != wanted; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
            }
            QCOMPARE(spelling(QApplication::focusWidget()), wanted);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            QCOMPARE(test::find<GapTextView>(page, "gap_text_view")->answers().front(), wanted.toStdString());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), test::find<QWidget>(page, "gap_entry_1"));
            // Shift+Tab comes back to the spelling picked.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(spelling(QApplication::focusWidget()), wanted);
        }
    }

    // The palette of French signs types into the gap field that has the focus, never into the
    // text area put away behind the gaps.
    void the_palette_types_into_the_focused_gap_field() {
        test::StudentFixture f(lay_out_dictations);
        StudentTab& page = f.tab();
        f.show();
        QApplication::setActiveWindow(&f.window());
        QVERIFY(QTest::qWaitForWindowActive(&f.window()));
        test::pick(test::dict_combo(page), QStringLiteral("Le saut"));
        test::student_name_entry(page)->setText(QStringLiteral("Léa"));
        auto* palette = test::find<AccentPalette>(page, "accent_palette");
        QVERIFY2(palette->isEnabled(), "usable while the gaps are on view");

        auto* field = test::find<QLineEdit>(page, "gap_entry_1");
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("enf"));
        const QString sign = test::button(page, "accent_btn_0")->text();
        QTest::mouseClick(test::button(page, "accent_btn_0"), Qt::LeftButton);
        QCOMPARE(field->text(), QStringLiteral("enf") + sign);
        QCOMPARE(QApplication::focusWidget(), field);
        QVERIFY(test::dictation_text_entry(page)->toPlainText().isEmpty());

        // On a row of choices there is nowhere to type: nothing changes.
        test::find<QWidget>(page, "gap_choices_0")->findChildren<QPushButton*>().first()->setFocus();
        palette->type_sign(0, false);
        QCOMPARE(field->text(), QStringLiteral("enf") + sign);
        QVERIFY(test::dictation_text_entry(page)->toPlainText().isEmpty());

        // A whole dictation (the answers let go): the palette types into the text area again.
        f.dialogs().yes_no_answers.push_back(true);
        test::pick(test::dict_combo(page), QStringLiteral("Une dictée"));
        QVERIFY(palette->isEnabled());
        palette->type_sign(0, false);
        QCOMPARE(test::dictation_text_entry(page)->toPlainText(), sign);
    }
};

VELORA_QTEST_MAIN(GapDictationTest)
#include "gap_dictation_test.moc"
