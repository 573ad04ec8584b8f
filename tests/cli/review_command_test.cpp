#include "correction/review_schedule.h"
#include "store/database.h"
#include "store/results_store.h"
#include "support/process.h"
#include "support/temp_dir.h"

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
    save_result(
        db, "Léa", "CM1", "Le loup", 80, 10, 2, "…", [now] { return now - std::chrono::hours(48); },
        ResultMarking{"standard", {{0, "accent", "forêt", "foret", 1.0}, {1, "ponctuation", ".", "", 1.0}}}, "",
        std::string("Le loup court dans la forêt. Il fait nuit."));
    save_result(
        db, "Chloé", "CM1", "Le loup", 90, 10, 1, "…", [now] { return now; },
        ResultMarking{"standard", {{0, "accent", "forêt", "foret", 1.0}}}, "",
        std::string("Le loup court dans la forêt. Il fait nuit."));
    const ReviewDay today = review_today({});

    const test::ProgramRun r =
        test::run_cli({"--root", root.path().string(), "--config", config.string(), "review", "--pupil", "LEA"});
    ASSERT_EQ(r.code, 0) << r.err;
    const nlohmann::json out = nlohmann::json::parse(r.out);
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

    EXPECT_EQ(test::run_cli({"--root", root.path().string(), "--config", config.string(), "review"}).code, 2);
}

} // namespace
} // namespace velora
