// "Ma révision" in the student tab: a dictation made from the pupil's own stored mistakes,
// corrected like any other and stored as a review.
#include "store/results_store.h"
#include "support/ui/qtest_main.h"
#include "support/ui/student_widgets.h"

#include <QSignalSpy>
#include <QtTest>

using namespace velora;

namespace {

void seed_history(const AppPaths& p) {
    test::write_file(p.dictees_dir / "CM1" / "Le loup.txt", "Le loup court dans la forêt. Les enfants ont peur.");
    init_db(p.db_path);
    save_result(p.db_path, "Léa", "CM1", "Le loup", 80, 10, 2, "…", {},
                ResultMarking{"standard", {{0, "accent", "forêt", "foret", 1.0}, {1, "homophone", "ont", "on", 1.0}}},
                "", std::string("Le loup court dans la forêt. Les enfants ont peur. Il fait nuit."));
}

QString last_status(const QSignalSpy& spy) {
    return spy.isEmpty() ? QString() : spy.last().at(0).toString();
}

} // namespace

class ReviewDictationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void a_review_is_made_from_the_students_mistakes_and_stored_as_one() {
        test::StudentFixture f(seed_history);
        StudentTab& page = f.tab();
        StudentTab& tab = test::student_tab(page);
        QSignalSpy statuses(&tab, &TabPage::status_changed);

        // Someone with nothing to review is told so, and the chosen dictation stays.
        test::student_name_entry(page)->setText(QStringLiteral("Hugo"));
        QTest::mouseClick(test::button(page, "review_btn"), Qt::LeftButton);
        QCOMPARE(last_status(statuses), QStringLiteral("Bravo Hugo : tu n'as aucun mot à revoir pour l'instant !"));
        QCOMPARE(tab.current_dictation_name(), std::optional<std::string>("Le loup.txt"));

        test::student_name_entry(page)->setText(QStringLiteral("lea"));
        QTest::mouseClick(test::button(page, "review_btn"), Qt::LeftButton);
        QCOMPARE(tab.sentences(), (std::vector<std::string>{"Le loup court dans la forêt.", "Les enfants ont peur."}));
        QCOMPARE(last_status(statuses), QStringLiteral("Ma révision : 2 phrases pour revoir forêt, ont."));

        test::show_a_correction(page, QStringLiteral("Le loup court dans la foret. Les enfants ont peur."));
        const std::vector<ResultRow> rows = query_results(f.paths().db_path);
        QCOMPARE(rows.size(), std::size_t{2});
        QCOMPARE(rows[0].dictation, std::string("Ma révision"));
        QCOMPARE(rows[0].mistakes, std::optional<std::int64_t>(1));
        QCOMPARE(result_mode(f.paths().db_path, rows[0].id), std::string(RESULT_MODE_REVIEW));

        // A dictation of the menu is a dictation again.
        test::pick(test::dict_combo(page), QStringLiteral("Le loup"));
        test::show_a_correction(page, QStringLiteral("Le loup court."));
        QCOMPARE(result_mode(f.paths().db_path, query_results(f.paths().db_path)[0].id),
                 std::string(RESULT_MODE_DICTATION));
    }
};

VELORA_QTEST_MAIN(ReviewDictationTest)
#include "review_dictation_test.moc"
