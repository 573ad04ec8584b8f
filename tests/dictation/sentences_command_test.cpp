/*
 * Runs the program's "sentences" command on files written to a temporary folder and checks exit
 * code, output and error text together. A readable file gives code 0 and a JSON list; a file that
 * cannot be read gives code 1 and a French message, with nothing on the output. The tests share no
 * state, since each one makes its own folder.
 */
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace velora {
namespace {

using namespace std::chrono_literals;

TEST(SentencesCommandTest, PrintsEachSentenceWithItsSpokenText) {
    test::TempDir dir;
    const std::filesystem::path file = dir / "Classe de CE2" / "Dictée d’été n°1.txt";
    test::write_file(file, "\xEF\xBB\xBFLe chat dort.\r\nBonjour, M. Dupont.\rTexte sans fin\r\n");
    const test::ProgramRun r = test::run_cli({"sentences", file.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto expected = nlohmann::json::parse(R"([
        {"sentence": "\ufeffLe chat dort.", "spoken": "\ufeffLe chat dort point. "},
        {"sentence": "Bonjour, M.", "spoken": "Bonjour virgule  M  . . . . . . "},
        {"sentence": "Dupont.", "spoken": "Dupont point. "},
        {"sentence": "Texte sans fin", "spoken": "Texte sans fin . . . . . . "}
    ])");
    // Parsing both sides hides spacing and key order, because nlohmann::json sorts object keys by
    // default. The search in the raw output below is what pins the order.
    EXPECT_EQ(nlohmann::json::parse(r.out), expected);
    // UTF-8 as it is, not escaped; keys in the documented order.
    EXPECT_NE(r.out.find("\"sentence\":\"Bonjour, M.\",\"spoken\":"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\\u"), std::string::npos) << r.out;
    EXPECT_TRUE(r.err.empty()) << r.err;
}

TEST(SentencesCommandTest, EmptyFileGivesAnEmptyList) {
    test::TempDir dir;
    test::write_file(dir / "vide.txt", " \n\u00A0");
    const test::ProgramRun r = test::run_cli({"--root", dir.path().string(), "sentences", (dir / "vide.txt").string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "[]\n");
}

TEST(SentencesCommandTest, UnreadableFilesFailWithAFrenchMessageAndNoOutput) {
    test::TempDir dir;
    // The byte E2 opens a UTF-8 sequence that "t" cannot continue. Five bytes stand before it,
    // hence "position 5", counted from zero.
    test::write_file(dir / "ancien encodage.txt", "Le ch\xE2teau.");
    const struct {
        std::string file;
        std::string message_part;
    } cases[] = {
        {(dir / "ancien encodage.txt").string(), "position 5"},
        {(dir / "absente.txt").string(), "introuvable"},
        {dir.path().string(), "dossier"},
    };
    for (const auto& c : cases) {
        const test::ProgramRun r = test::run_cli({"sentences", c.file});
        EXPECT_EQ(r.code, 1) << c.file;
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_NE(r.err.find(c.message_part), std::string::npos) << r.err;
    }
    // A missing argument is a usage error with its own code, 2, apart from the 1 of a file that
    // fails.
    EXPECT_EQ(test::run_cli({"sentences"}).code, 2);
}

} // namespace
} // namespace velora
