#include "support/temp_dir.h"
#include "teacher/result_detail.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

ResultDetail detail_of(const char* cls, const char* dictation, std::optional<std::string> reference) {
    ResultDetail d;
    d.row.cls = cls;
    d.row.dictation = dictation;
    d.row.student_text = "Le loup cour.";
    d.reference_text = std::move(reference);
    return d;
}

TEST(ReferenceOfTest, StoredTextFirstThenTheDictationFileWhileItIsThere) {
    test::TempDir dir;
    test::write_file(dir / "CE1" / "Le loup.txt", "  Le loup court.\n");
    test::write_file(dir / "secret.txt", "hors du dossier");
    // Links a pupil could leave in the data folder: to a file outside it, and a linked class folder.
    std::filesystem::create_symlink(dir / "secret.txt", dir / "CE1" / "Lien.txt");
    std::filesystem::create_directories(dir / "ailleurs");
    test::write_file(dir / "ailleurs" / "Le loup.txt", "Texte d’ailleurs.");
    std::filesystem::create_directory_symlink(dir / "ailleurs", dir / "CM2");
    const struct {
        const char* name;
        ResultDetail detail;
        std::optional<std::string> expected;
    } cases[] = {
        {"stored", detail_of("CE1", "Le loup", std::string("Autre texte.")), "Autre texte."},
        {"file, trimmed", detail_of("CE1", "Le loup", std::nullopt), "Le loup court."},
        {"file gone", detail_of("CE1", "Le renard", std::nullopt), std::nullopt},
        {"no class", detail_of("", "Le loup", std::nullopt), std::nullopt},
        {"climbing class", detail_of("..", "secret", std::nullopt), std::nullopt},
        {"climbing name", detail_of("CE1", "../secret", std::nullopt), std::nullopt},
        {"linked file", detail_of("CE1", "Lien", std::nullopt), std::nullopt},
        {"linked class folder", detail_of("CM2", "Le loup", std::nullopt), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reference_of(c.detail, dir.path()), c.expected) << c.name;
    }
    const auto report = stored_correction(detail_of("CE1", "Le loup", std::nullopt), dir.path(), "fr");
    ASSERT_TRUE(report);
    EXPECT_EQ(report->comparison.mistakes, 1);
    EXPECT_EQ(stored_correction(detail_of("CE1", "Le renard", std::nullopt), dir.path(), "fr"), std::nullopt);
}

TEST(CategoryCountTest, MostErrorsFirstThenTheCategoriesOrder) {
    const std::vector<ResultError> errors = {
        {0, "usage", "a", "b", 1},      {1, "accent", "é", "e", 1},   {2, "accent", "à", "a", 1},
        {3, "ponctuation", ".", "", 1}, {4, "inconnue", "x", "y", 1},
    };
    const auto counts = count_categories(errors);
    EXPECT_EQ(categories_line(counts), "Accents : 2 · Ponctuation : 1 · Orthographe : 1 · inconnue : 1");
    std::vector<CategoryCount> total = counts;
    add_category_counts(total, count_categories({{0, "usage", "a", "b", 1}, {1, "usage", "c", "d", 1}}));
    EXPECT_EQ(total.front().id, "usage");
    EXPECT_EQ(total.front().count, 3);
}

} // namespace
} // namespace velora
