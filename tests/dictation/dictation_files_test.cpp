/*
 * Creates, renames and throws away classes and dictations, kept as folders and text files under a
 * temporary root. Names are first checked on their own; the other tests then create a class before
 * any dictation in it, since a missing class is an error. Outcomes are read back through the
 * catalogue or directly from disk, so a misplaced file or altered text shows. Refused operations
 * throw CatalogueError, whereas name_problem returns a message or nothing.
 */
#include "base/paths.h"
#include "dictation/catalogue.h"
#include "dictation/dictation_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

namespace fs = std::filesystem;

TEST(DictationFilesTest, NamesThatCannotNameAFileAreRefusedInFrench) {
    // The last name ends in a lone UTF-8 lead byte, so broken text is refused like separators,
    // outer spaces and a leading dot. Inner dots, accents and parentheses remain allowed.
    const struct {
        std::string name;
        bool refused;
    } cases[] = {
        {"CM1", false},
        {"La chèvre de M. Seguin", false},
        {"Dictée n°2 (révision)", false},
        {"", true},
        {"   ", true},
        {".cachée", true},
        {"..", true},
        {"CM1/CM2", true},
        {"..\\autre", true},
        {"Quoi ?", true},
        {"a:b", true},
        {" CM1", true},
        {"CM1 ", true},
        {"Ligne\nsuivante", true},
        {"Cl\xC3", true},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> problem = name_problem(c.name);
        EXPECT_EQ(problem.has_value(), c.refused) << c.name;
        if (problem) {
            EXPECT_TRUE(problem->starts_with("Le nom")) << *problem;
        }
    }
}

TEST(DictationFilesTest, ASavedDictationIsReadBackByTheCatalogueByteForByte) {
    test::TempDir root;
    const fs::path dictees = root / "VL_Dictées";
    create_class(dictees, "CE2");
    EXPECT_THROW(create_class(dictees, "CE2"), CatalogueError);
    const std::string text = "L’été, M. Martin lit « Le Petit Prince ».\nLa {clé|clef} tourne ; {{ fin.";
    create_dictation(dictees, "CE2", "Été", text);
    EXPECT_THROW(create_dictation(dictees, "CE2", "Été", "autre"), CatalogueError);
    EXPECT_THROW(create_dictation(dictees, "CM2", "Été", "x"), CatalogueError) << "no such class";
    EXPECT_EQ(list_dictations(dictees / "CE2"), std::vector<std::string>{"Été.txt"});
    EXPECT_EQ(test::read_file(dictees / "CE2" / path_from_utf8("Été.txt")), text);
    const LoadedDictation loaded = read_dictation(dictees, "CE2", "Été.txt");
    ASSERT_TRUE(loaded.ok) << loaded.error;
    EXPECT_EQ(loaded.text, text);
    // The file keeps its markup, the sentences do not: {clé|clef} yields its first choice and {{
    // becomes one brace. The dot of « M. » ends no sentence, while the semicolon closes a piece.
    EXPECT_EQ(loaded.sentences,
              (std::vector<std::string>{"L’été, M. Martin lit « Le Petit Prince ».", "La clé tourne ;", "{ fin."}));
}

TEST(DictationFilesTest, DeletedDictationsAndClassesWaitInTheCorbeilleUnderFreeNames) {
    test::TempDir root;
    const fs::path dictees = root / "VL_Dictées";
    // Round 1 puts Le loup.txt in Corbeille/CM1, so that name is taken when the class itself
    // follows and it becomes CM1 (2). Round 2 gets Le loup (2).txt and CM1 (3).
    for (int round = 1; round <= 2; ++round) {
        create_class(dictees, "CM1");
        create_dictation(dictees, "CM1", "Le loup", "Version " + std::to_string(round));
        fs::create_directories(voice_folder(dictees, "CM1", "Le loup"));
        const fs::path place = trash_dictation(root.path(), dictees, "CM1", "Le loup");
        EXPECT_EQ(place, root / "Corbeille" / "CM1" / (round == 1 ? "Le loup.txt" : "Le loup (2).txt"));
        EXPECT_EQ(test::read_file(place), "Version " + std::to_string(round));
        // The recordings take the same number as their text, which keeps the pair matched.
        EXPECT_TRUE(fs::is_directory(root / "Corbeille" / "CM1" / (round == 1 ? "Le loup.voix" : "Le loup (2).voix")));
        EXPECT_FALSE(fs::exists(dictees / "CM1" / "Le loup.txt"));
        EXPECT_EQ(trash_class(root.path(), dictees, "CM1"),
                  root / "Corbeille" / ("CM1 (" + std::to_string(round + 1) + ")"));
    }
    EXPECT_TRUE(list_classes(dictees).empty());
    EXPECT_THROW(trash_class(root.path(), dictees, "CM1"), CatalogueError);
}

TEST(DictationFilesTest, RenamingKeepsTheRecordingsWithTheirDictationAndNeverReplaces) {
    test::TempDir root;
    const fs::path dictees = root / "VL_Dictées";
    create_class(dictees, "CM1");
    create_dictation(dictees, "CM1", "A", "a");
    create_dictation(dictees, "CM1", "B", "b");
    fs::create_directories(voice_folder(dictees, "CM1", "A"));
    // B exists, so the rename must fail and leave its text alone; A then moves to the free name C
    // with its voice folder.
    EXPECT_THROW(rename_dictation(dictees, "CM1", "A", "B"), CatalogueError);
    EXPECT_EQ(test::read_file(dictees / "CM1" / "B.txt"), "b");
    rename_dictation(dictees, "CM1", "A", "C");
    EXPECT_EQ(test::read_file(dictees / "CM1" / "C.txt"), "a");
    EXPECT_TRUE(fs::is_directory(voice_folder(dictees, "CM1", "C")));
    EXPECT_FALSE(fs::exists(voice_folder(dictees, "CM1", "A")));
    create_class(dictees, "CM2");
    EXPECT_THROW(rename_class(dictees, "CM1", "CM2"), CatalogueError);
    // Here the target is free but the name holds a separator, which would take the class out of
    // the dictation folder.
    EXPECT_THROW(rename_class(dictees, "CM1", "../CM3"), CatalogueError);
    rename_class(dictees, "CM1", "CM1 bis");
    EXPECT_EQ(list_classes(dictees), (std::vector<std::string>{"CM1 bis", "CM2"}));
}

} // namespace
} // namespace velora
