// "Ma révision" in the student tab: a dictation made from the pupil's own stored mistakes that are
// due in their review boxes, corrected like any other, stored as a review, and moving the boxes.
#include "correction/review_schedule.h"
#include "store/results_store.h"
#include "support/ui/qtest_main.h"
#include "support/ui/student_widgets.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace velora;

namespace {

using namespace std::chrono;

// Day 0 of the tests: 2026-03-09 at ten (UTC).
sys_seconds test_day(int n) {
    return sys_days(year(2026) / March / 9) + days(n) + hours(10);
}

void seed_history(const AppPaths& p) {
    test::write_file(p.dictees_dir / "CM1" / "Le loup.txt", "Le loup court dans la forêt. Les enfants ont peur.");
    init_db(p.db_path);
    save_result(
        p.db_path, "Léa", "CM1", "Le loup", 80, 10, 2, "…", [] { return test_day(0); },
        ResultMarking{"standard", {{0, "accent", "forêt", "foret", 1.0}, {1, "homophone", "ont", "on", 1.0}}}, "",
        std::string("Le loup court dans la forêt. Les enfants ont peur. Il fait nuit."));
}

QString last_status(const QSignalSpy& spy) {
    return spy.isEmpty() ? QString() : spy.last().at(0).toString();
}

} // namespace

class ReviewDictationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void a_review_is_made_from_the_students_due_mistakes_and_moves_their_boxes() {
        auto today = std::make_shared<sys_seconds>(test_day(0));
        test::StudentFixture f(seed_history, "", [today](AppContext& c) {
            c.result_clock = [today] {
                return system_clock::time_point(*today);
            };
        });
        StudentTab& page = f.tab();
        StudentTab& tab = test::student_tab(page);
        QSignalSpy statuses(&tab, &TabPage::status_changed);

        // Someone with nothing to review is told so, and the chosen dictation stays.
        test::student_name_entry(page)->setText(QStringLiteral("Hugo"));
        QTest::mouseClick(test::button(page, "review_btn"), Qt::LeftButton);
        QCOMPARE(last_status(statuses), QStringLiteral("Bravo Hugo : tu n'as aucun mot à revoir pour l'instant !"));
        QCOMPARE(tab.current_dictation_name(), std::optional<std::string>("Le loup.txt"));

        // Missed today: back tomorrow, not before.
        test::student_name_entry(page)->setText(QStringLiteral("lea"));
        QTest::mouseClick(test::button(page, "review_btn"), Qt::LeftButton);
        QCOMPARE(last_status(statuses),
                 QStringLiteral("Bravo lea : rien à revoir aujourd'hui ! Tes mots reviennent le 10/03/2026."));
        QCOMPARE(tab.current_dictation_name(), std::optional<std::string>("Le loup.txt"));

        *today = test_day(1);
        QTest::mouseClick(test::button(page, "review_btn"), Qt::LeftButton);
        QCOMPARE(tab.sentences(), (std::vector<std::string>{"Le loup court dans la forêt.", "Les enfants ont peur."}));
        QCOMPARE(last_status(statuses), QStringLiteral("Ma révision : 2 phrases pour revoir forêt, ont."));

        // "forêt" missed again, "ont" right.
        test::show_a_correction(page, QStringLiteral("Le loup court dans la foret. Les enfants ont peur."));
        const std::vector<ResultRow> rows = query_results(f.paths().db_path);
        QCOMPARE(rows.size(), std::size_t{2});
        QCOMPARE(rows[0].dictation, std::string("Ma révision"));
        QCOMPARE(rows[0].mistakes, std::optional<std::int64_t>(1));
        QCOMPARE(result_mode(f.paths().db_path, rows[0].id), std::string(RESULT_MODE_REVIEW));
        const ReviewDay d0 = floor<days>(test_day(0));
        QCOMPARE(review_word_boxes(f.paths().db_path, "Léa"),
                 (std::vector<WordBox>{{"forêt", 1, d0 + days(2)}, {"ont", 2, d0 + days(4)}}));

        // The next day "forêt" alone comes back.
        *today = test_day(2);
        QTest::mouseClick(test::button(page, "review_btn"), Qt::LeftButton);
        QCOMPARE(tab.sentences(), (std::vector<std::string>{"Le loup court dans la forêt."}));

        // A dictation of the menu is a dictation again, and moves no box.
        test::pick(test::dict_combo(page), QStringLiteral("Le loup"));
        test::show_a_correction(page, QStringLiteral("Le loup court."));
        QCOMPARE(result_mode(f.paths().db_path, query_results(f.paths().db_path)[0].id),
                 std::string(RESULT_MODE_DICTATION));
        QCOMPARE(review_word_boxes(f.paths().db_path, "Léa"),
                 (std::vector<WordBox>{{"forêt", 1, d0 + days(2)}, {"ont", 2, d0 + days(4)}}));
    }
};

VELORA_QTEST_MAIN(ReviewDictationTest)
#include "review_dictation_test.moc"
