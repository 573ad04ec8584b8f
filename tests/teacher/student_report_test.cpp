/*
 * Checks how first and second tries are told apart when a pupil's report and a class summary are
 * built from one local source. Four results are saved for one pupil, oldest first: two first
 * tries, a second try linked to its first by uid, and a second try whose link leads nowhere.
 */
#include "store/database.h"
#include "store/results_store.h"
#include "support/temp_dir.h"
#include "teacher/results_source.h"
#include "teacher/student_report.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// A pupil's progress and a class's level are their first tries; a second try goes beside its
// first, in the Bilan's table only.
TEST(StudentReportTest, SecondTriesGoWithTheirFirstAndStayOutOfTheChartsAndAverages) {
    test::TempDir dir;
    const DatabaseFile db(dir / "Velora_Q.db");
    init_db(db);
    // Gives each save a fixed time, in minutes after midnight UTC on 26 October 2025, so the order
    // by date does not depend on how fast the test runs.
    const auto at = [](int minute) -> ResultClock {
        return [minute] {
            return std::chrono::system_clock::time_point(std::chrono::sys_days{std::chrono::year{2025} / 10 / 26} +
                                                         std::chrono::minutes{minute});
        };
    };
    const long long first = save_result(db, "Léa", "CM1", "Le chat", 60, 10, 4, "a", at(0),
                                        {"standard", {{0, "accord", "dort", "dors", 1.0}}});
    ResultMarking again{"standard", {{0, "accord", "dort", "dors", 1.0}}};
    again.attempt = 2;
    // The link needs the uid of a row already stored, so the first try must be saved before this.
    again.provenance.first_uid = result_uid(db, first);
    save_result(db, "Léa", "CM1", "Le chat", 90, 10, 1, "b", at(5), again);
    save_result(db, "Léa", "CM1", "Le loup", 80, 10, 2, "c", at(10));
    // A second try whose first was deleted: nothing to put it beside.
    ResultMarking orphan{"standard", {}};
    orphan.attempt = 2;
    orphan.provenance.first_uid = "00000000-0000-4000-8000-000000000000";
    save_result(db, "Léa", "CM1", "Le loup", 100, 10, 0, "d", at(15), orphan);

    const auto source = local_results_source(db, "PC-01");
    const std::optional<StudentReport> report = build_student_report(*source, "Léa");
    ASSERT_TRUE(report);
    ASSERT_EQ(report->results.size(), 2u);
    EXPECT_EQ(report->results[0].score, 60);
    EXPECT_EQ(report->results[0].second_score, 90);
    EXPECT_EQ(report->results[1].score, 80);
    // The orphan is also a "Le loup" by Léa, with 100, yet it is not paired here: the uid decides,
    // not the dictation's name.
    EXPECT_EQ(report->results[1].second_score, std::nullopt);
    ASSERT_EQ(report->categories.size(), 1u);
    EXPECT_EQ(report->categories[0].count, 1) << "the second try's error is its first's";

    ResultFilter cm1;
    cm1.cls = "CM1";
    const ClassSummary summary = build_class_summary(*source, cm1);
    EXPECT_EQ(summary.result_count, 2);
    ASSERT_EQ(summary.dictations.size(), 2u);
    // With second tries counted, this would be (60 + 90) / 2 = 75, and the next (80 + 100) / 2 =
    // 90.
    EXPECT_EQ(summary.dictations[0].average, 60.0);
    EXPECT_EQ(summary.dictations[1].average, 80.0);
}

} // namespace
} // namespace velora
