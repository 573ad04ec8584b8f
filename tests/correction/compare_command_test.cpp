#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace velora {
namespace {

using namespace std::chrono_literals;

class CompareCommandTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::filesystem::path ref = dir / "Dictées CM1" / "L’école fermée.txt";
    std::filesystem::path stu = dir / "Copies" / "Zoé Lefèvre.txt";
};

TEST_F(CompareCommandTest, PrintsTheCorrectionAsOneJsonObject) {
    test::write_file(ref, "\r\nLe chat dort sur le tapis.\r\n");
    test::write_file(stu, "\n  Le chat dors\r\nsur le tapis\n\n");
    const test::ProgramRun r = test::run_cli({"compare", ref.string(), stu.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, R"({"score":71,"mistakes":2,"total_words":7,)"
                     R"("ref_words":["Le","chat","dort","sur","le","tapis","."],)"
                     R"("stu_words":["Le","chat","dors","sur","le","tapis"],)"
                     R"("diff_ops":[["equal",0,2,0,2],["replace",2,3,2,3],["equal",3,6,3,6],["delete",6,7,6,6]]})"
                     "\n");
}

TEST_F(CompareCommandTest, ApostrophesAndDecomposedAccentsCostNothing) {
    // The dictation file writes ASCII apostrophes and decomposed accents; the pupil types "'" and
    // precomposed letters: both texts are compared in the same form.
    test::write_file(ref, "L'e\u0301cole est ferme\u0301e.");
    test::write_file(stu, "L'école est fermée.");
    const test::ProgramRun r = test::run_cli({"compare", ref.string(), stu.string(), "--root", dir.path().string()});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto out = nlohmann::json::parse(r.out);
    EXPECT_EQ(out["score"], 100);
    EXPECT_EQ(out["mistakes"], 0);
    EXPECT_EQ(out["total_words"], 6);
    EXPECT_EQ(out["ref_words"], out["stu_words"]);
    EXPECT_EQ(out["ref_words"][1], "\u2019");
    EXPECT_EQ(out["ref_words"][2], "\u00E9cole");
    EXPECT_NE(r.out.find("\u00E9cole"), std::string::npos) << "UTF-8 printed as it is";
}

TEST_F(CompareCommandTest, TheByteOrderMarkOfAPupilsFileIsNotTyping) {
    // Notepad saves the pupil's copy with a byte-order mark; the pupil never typed it.
    test::write_file(ref, "Le chat dort.");
    test::write_file(stu, "\xEF\xBB\xBFLe chat dort.\r\n");
    const test::ProgramRun r = test::run_cli({"compare", ref.string(), stu.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, R"({"score":100,"mistakes":0,"total_words":4,"ref_words":["Le","chat","dort","."],)"
                     R"("stu_words":["Le","chat","dort","."],"diff_ops":[["equal",0,4,0,4]]})"
                     "\n");
}

TEST_F(CompareCommandTest, EmptyTextsAreAccepted) {
    test::write_file(ref, "");
    test::write_file(stu, " \n");
    const test::ProgramRun r = test::run_cli({"compare", ref.string(), stu.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, R"({"score":100,"mistakes":0,"total_words":0,"ref_words":[],"stu_words":[],"diff_ops":[]})"
                     "\n");
}

TEST_F(CompareCommandTest, UnreadableInputFailsWithNoOutput) {
    test::write_file(ref, "Bonjour.");
    test::write_file(stu, "Bonjour \xC3");
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"compare", ref.string(), stu.string()},
             {"compare", (dir / "absente.txt").string(), ref.string()},
             {"compare", stu.string(), ref.string()},
         }) {
        const test::ProgramRun r = test::run_cli(args);
        EXPECT_EQ(r.code, 1) << args[1];
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_FALSE(r.err.empty());
    }
    EXPECT_NE(test::run_cli({"compare", ref.string(), stu.string()}).err.find("Zoé Lefèvre.txt"), std::string::npos);
    EXPECT_EQ(test::run_cli({"compare", ref.string()}).code, 2);
}

} // namespace
} // namespace velora
