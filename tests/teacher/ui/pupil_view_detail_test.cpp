#include "correction/ui/correction_view.h"
#include "dictation/live_settings.h"
#include "support/ui/app_fixture.h"
#include "support/ui/qtest_main.h"
#include "support/ui/student_widgets.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

using namespace velora;

namespace {

// What a correction view shows, read back: its lines, then each run of its corrected text with
// the tag of its format.
QStringList shown(QWidget& view) {
    QStringList out;
    for (const char* name : {"correction_score", "correction_encouragement", "correction_count",
                             "correction_categories", "correction_points", "correction_attempts"}) {
        out << test::find<QLabel>(view, name)->text();
    }
    const QTextDocument* doc = test::find<QTextEdit>(view, "corrected_text")->document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            out << it.fragment().charFormat().property(CORRECTION_TAG_PROPERTY).toString() + u':' +
                       it.fragment().text();
        }
    }
    out << test::find<QTextEdit>(view, "reference_text")->toPlainText();
    return out;
}

} // namespace

class PupilViewDetailTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The pupil corrects; the teacher then changes the voice and the marking scheme; the detail of
    // that result is still, line for line and word for word, what the pupil saw.
    void the_teachers_detail_is_what_the_pupil_saw_whatever_the_settings_became() {
        test::AppFixture f([](const AppPaths& paths) {
            test::write_file(paths.dictees_dir / "CM1" / "Le chat.txt",
                             "Ce matin, les enfants vont à l’école avec leurs amis. Le chat dort sur le tapis.");
        });
        DicteeApp& app = f.app();
        test::student_name_entry(app)->setText(QStringLiteral("Hugo"));
        test::dictation_text_entry(app)->setPlainText(
            QStringLiteral("Ce matin, les enfant vont a l'ecole avec leur amis. Le chat dors sur le tapi"));
        test::student_tab(app).update_controls();
        test::student_tab(app).correct_student_dictation();
        test::wait_for_correction(test::student_tab(app));
        QWidget* pupil_view = test::find<QWidget>(test::student_tab(app), "correction_view");
        const QStringList seen = shown(*pupil_view);

        QVERIFY(test::log_in_teacher(app));
        test::pick(test::find<QComboBox>(app, "lang_menu"), QStringLiteral("Français (Belgique)"));
        test::pick(test::find<QComboBox>(app, "bareme_menu"), QStringLiteral("Demi-fautes"));
        QCOMPARE(app.live_settings().lang_code(), std::string("fr-be"));
        QWidget* teacher = test::find<QWidget>(app, "teacher_tab");
        test::find<QTableView>(*teacher, "results_tree")->selectRow(0);
        QCOMPARE(shown(*test::find<QWidget>(*teacher, "detail_correction")), seen);
        QVERIFY(test::find<QLabel>(*teacher, "detail_header")->text().contains(QStringLiteral("Voix : fr ·")));
    }
};

VELORA_QTEST_MAIN(PupilViewDetailTest)
#include "pupil_view_detail_test.moc"
