/*
 * Runs the review command against a database the test has just filled, and checks its output and
 * exit code. Each test makes its own root and configuration folders, creates the database, saves
 * marked results dated through the clock passed to save_result, then starts the program with
 * --root and --config. The expected words and sentences come from the errors saved with a result
 * and from the dictation text saved beside them. The JSON is read from standard output, while
 * messages for a person are expected on standard error.
 */
#include "correction/review_schedule.h"
#include "store/database.h"
#include "store/results_store.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace velora {
namespace {

TEST(ReviewCommandTest, PrintsTheStudentsReviewAndStoresNothing) {
    test::TempDir root;
    test::TempDir conf;
    const auto config = test::write_test_config(conf.path());
    const auto db = root / "Velora_Q.db";
    init_db(db);
    // Missed two days ago: due since yesterday, in box 1. Missed just now: due tomorrow.
    const auto now = std::chrono::system_clock::now();
    // The clock is a fixed moment 48 hours back, so the date is the same however often it is
    // asked. Of the two errors only the accent gives a word to review: the full stop is absent
    // from the expected words.
    save_result(
        db, "Léa", "CM1", "Le loup", 80, 10, 2, "…", [now] { return now - std::chrono::hours(48); },
        ResultMarking{"standard", {{0, "accent", "forêt", "foret", 1.0}, {1, "ponctuation", ".", "", 1.0}}}, "",
        std::string("Le loup court dans la forêt. Il fait nuit."));
    save_result(
        db, "Chloé", "CM1", "Le loup", 90, 10, 1, "…", [now] { return now; },
        ResultMarking{"standard", {{0, "accent", "forêt", "foret", 1.0}}}, "",
        std::string("Le loup court dans la forêt. Il fait nuit."));
    // Taken before the program runs: the due days below are counted from it, so the test and the
    // program must see the same date.
    const ReviewDay today = review_today({});

    // LEA finds the results saved under Léa: neither capitals nor accents count in the name.
    const test::ProgramRun r =
        test::run_cli({"--root", root.path().string(), "--config", config.string(), "review", "--pupil", "LEA"});
    ASSERT_EQ(r.code, 0) << r.err;
    const nlohmann::json out = nlohmann::json::parse(r.out);
    // Only the sentence holding the missed word comes back, not the second one of the same text.
    EXPECT_EQ(out["sentences"], nlohmann::json::array({"Le loup court dans la forêt."}));
    EXPECT_EQ(out["words"], nlohmann::json::array({"forêt"}));
    const nlohmann::json forest = {
        {"word", "forêt"}, {"box", 1}, {"due", review_day_text(today - std::chrono::days(1))}};
    EXPECT_EQ(out["reviewed"], nlohmann::json::array({forest}));
    EXPECT_EQ(out["boxes"], nlohmann::json::array({forest}));
    EXPECT_EQ(query_results(db).size(), 2u) << "nothing stored";

    const test::ProgramRun none =
        test::run_cli({"--root", root.path().string(), "--config", config.string(), "review", "--pupil", "Hugo"});
    ASSERT_EQ(none.code, 0) << none.err;
    EXPECT_EQ(nlohmann::json::parse(none.out)["sentences"], nlohmann::json::array());
    // A pupil without results is no failure: the code is 0, and the message stays off standard
    // output so that the JSON there still parses.
    EXPECT_EQ(none.err, "Aucun mot à revoir pour « Hugo ».\n");

    // Nothing due today: the box shows, with the day it comes back.
    const test::ProgramRun later =
        test::run_cli({"--root", root.path().string(), "--config", config.string(), "review", "--pupil", "chloe"});
    ASSERT_EQ(later.code, 0) << later.err;
    const nlohmann::json tomorrow = {
        {"word", "forêt"}, {"box", 1}, {"due", review_day_text(today + std::chrono::days(1))}};
    EXPECT_EQ(nlohmann::json::parse(later.out)["sentences"], nlohmann::json::array());
    EXPECT_EQ(nlohmann::json::parse(later.out)["boxes"], nlohmann::json::array({tomorrow}));
    EXPECT_EQ(later.err, "Rien à revoir aujourd’hui pour « chloe » : prochains mots le " +
                             review_day_text(today + std::chrono::days(1)) + ".\n");

    // Without --pupil the command line is incomplete, which gives 2 and not the 0 of an empty
    // review.
    EXPECT_EQ(test::run_cli({"--root", root.path().string(), "--config", config.string(), "review"}).code, 2);
}

// Two classes of the same first name: --class keeps the errors of that class's results alone.
TEST(ReviewCommandTest, ClassKeepsThatClasssErrorsOnly) {
    test::TempDir root;
    test::TempDir conf;
    const auto config = test::write_test_config(conf.path());
    const auto db = root / "Velora_Q.db";
    init_db(db);
    const auto two_days_ago = [] {
        return std::chrono::system_clock::now() - std::chrono::hours(48);
    };
    save_result(db, "Léa", "CM1", "Le loup", 80, 10, 1, "…", two_days_ago,
                ResultMarking{"standard", {{0, "accent", "forêt", "foret", 1.0}}}, "",
                std::string("Le loup court dans la forêt."));
    save_result(db, "Léa", "CE1", "Le chat", 80, 10, 1, "…", two_days_ago,
                ResultMarking{"standard", {{0, "accord", "dort", "dors", 1.0}}}, "", std::string("Le chat dort."));
    const auto words = [&](std::vector<std::string> extra) {
        std::vector<std::string> args{"--root", root.path().string(), "--config", config.string(), "review", "--pupil",
                                      "Léa"};
        args.insert(args.end(), extra.begin(), extra.end());
        const test::ProgramRun r = test::run_cli(args);
        EXPECT_EQ(r.code, 0) << r.err;
        std::vector<std::string> out = nlohmann::json::parse(r.out)["words"];
        // Sorted so that the comparisons below do not depend on the order of printing.
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(words({}), (std::vector<std::string>{"dort", "forêt"}));
    EXPECT_EQ(words({"--class", "CM1"}), std::vector<std::string>{"forêt"});
    EXPECT_EQ(words({"--class", "CE1"}), std::vector<std::string>{"dort"});
    // A class without results gives an empty list, still with exit code 0, which the lambda
    // checks.
    EXPECT_EQ(words({"--class", "CM2"}), std::vector<std::string>{});
}

} // namespace
} // namespace velora
