// A paste too long to correct, as the pupil meets it: refused, with the typing kept.
#include "base/ui/qt_text.h"
#include "correction/correction_report.h"
#include "store/results_store.h"
#include "support/ui/qtest_main.h"
#include "support/ui/student_widgets.h"

#include <QLabel>
#include <QtTest>

using namespace velora;

class LongTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Goes through refusal and recovery in one window, so the second half also shows that a
    // refused text leaves the page usable.
    void a_text_past_the_limit_is_refused_and_stays_to_be_shortened() {
        test::StudentFixture f([](const AppPaths& paths) {
            test::write_file(paths.dictees_dir / "CM1" / "Le chat.txt", "Le chat dort sur le tapis.");
        });
        StudentTab& student = f.tab();
        QString pasted;
        // The limit is in UTF-8 bytes, so the size is measured after conversion and not in QString
        // characters. The loop stops at the first size past the limit; the sentence is 27 bytes,
        // so the overshoot is at most 27.
        while (static_cast<std::size_t>(pasted.toUtf8().size()) <= MAX_STUDENT_TEXT_BYTES) {
            pasted += QStringLiteral("Le chat dors sur le tapis. ");
        }
        test::student_name_entry(student)->setText(QStringLiteral("Léa"));
        test::dictation_text_entry(student)->setPlainText(pasted);
        test::student_tab(student).update_controls();
        QTest::mouseClick(test::button(student, "correct_button"), Qt::LeftButton);
        test::wait_for_correction(student);

        // Looks for the reason inside the message rather than comparing the whole, so wording
        // around it does not matter.
        QVERIFY2(f.last_status().message.contains(qs(std::string(STUDENT_TEXT_TOO_LONG))),
                 qPrintable(f.last_status().message));
        // Compared in full, trailing space included: the pupil must get back the exact paste to
        // shorten.
        QCOMPARE(test::dictation_text_entry(student)->toPlainText(), pasted);
        QVERIFY(!test::student_tab(student).shows_correction());
        QVERIFY(query_results(f.paths().db_path).empty());

        // Shortened, the same copy is corrected and stored.
        test::dictation_text_entry(student)->setPlainText(QStringLiteral("Le chat dors sur le tapis."));
        test::student_tab(student).update_controls();
        QTest::mouseClick(test::button(student, "correct_button"), Qt::LeftButton);
        test::wait_for_correction(student);
        QVERIFY(test::student_tab(student).shows_correction());
        // One row in total, from the shortened text; the refused paste must not have added
        // another.
        QCOMPARE(query_results(f.paths().db_path).size(), std::size_t(1));
    }
};

VELORA_QTEST_MAIN(LongTextTest)
#include "long_text_test.moc"
