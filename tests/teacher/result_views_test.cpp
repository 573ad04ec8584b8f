/*
 * Checks the plain functions that turn one stored result into the seven cells of the results table
 * and into the detail text. One fixed row feeds the cell and detail tests, which change a copy of
 * it to reach missing counts and odd dates. The shortening of dictation names has its own cases,
 * and both views show the shortened form.
 */
#include "teacher/result_views.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

TEST(ShortenDictationNameTest, RemovesOnlyARealLastExtension) {
    // Only a dot in the last path part, with something other than dots before it, starts an
    // extension: "a..b" loses ".b", while "..b" and "dossier.v2/Dictée" stay whole.
    const std::pair<const char*, const char*> cases[] = {
        {"Dictée 1.2", "Dictée 1"},
        {"Leçon 3. Le loup", "Leçon 3"},
        {"Dictée 12", "Dictée 12"},
        {".cache", ".cache"},
        {"...", "..."},
        {"..b", "..b"},
        {"a..b", "a."},
        {"conte.court", "conte"},
        {"dossier.v2/Dictée", "dossier.v2/Dictée"},
        {"dossier\\.cache", "dossier\\.cache"},
        {"dossier/Le loup.1", "dossier/Le loup"},
        {"fin.", "fin"},
        {"", ""},
    };
    for (const auto& [stored, shown] : cases) {
        EXPECT_EQ(shorten_dictation_name(stored), shown) << stored;
    }
}

// The time lies one microsecond before midnight UTC, so rounding up would show the 27th.
ResultRow sample_row() {
    return ResultRow{
        42, "Léa", "CM1", "Dictée 1.2", "2025-10-26T23:59:59.999999+00:00", 71, 7, 2, "Le chat dors\nsur le tapis"};
}

TEST(ResultTableCellsTest, SevenCellsWithShortNameUtcDayScoreAndErrors) {
    const auto cells = result_table_cells(sample_row());
    const std::array<std::string, 7> expected = {"42", "Léa", "CM1", "Dictée 1", "2025-10-26", "71%", "2/7"};
    EXPECT_EQ(cells, expected);
}

// Rows of an older file whose counts were never stored, or counts edited beyond 32 bits.
TEST(ResultTableCellsTest, UnknownCountsAreEmptyAndLargeOnesWhole) {
    ResultRow row = sample_row();
    row.score = std::nullopt;
    row.total_words = std::nullopt;
    EXPECT_EQ(result_table_cell(row, 5), "");
    EXPECT_EQ(result_table_cell(row, 6), "2/");
    EXPECT_NE(format_result_detail(row).find("Score:  | Erreurs: 2/\n"), std::string::npos)
        << format_result_detail(row);
    // Fourteen digits do not fit in 32 bits, so any narrowing would change the text.
    row.score = 99999999999999;
    EXPECT_EQ(result_table_cell(row, 5), "99999999999999%");
}

TEST(ResultDetailTest, HeaderLinesFullTextAndRules) {
    const std::string expected = "ID: 42 | Dictée: Dictée 1\n"
                                 "Élève: Léa (CM1) | Score: 71% | Erreurs: 2/7\n"
                                 "Date: 2025-10-26 23:59\n" +
                                 std::string(80, '=') +
                                 "\n"
                                 "Texte de l'élève (Complet) :\n"
                                 "Le chat dors\nsur le tapis\n"
                                 "\n" +
                                 std::string(77, '=') + "\n";
    EXPECT_EQ(format_result_detail(sample_row()), expected);
}

TEST(ResultDetailTest, ShortOrOddDatesAreCutNotRead) {
    ResultRow row = sample_row();
    // The T becomes a space and the rest is copied, without parsing a time.
    row.date = "2025-10-26T1";
    EXPECT_NE(format_result_detail(row).find("Date: 2025-10-26 1\n"), std::string::npos);
    row.date = "";
    EXPECT_NE(format_result_detail(row).find("Date: \n"), std::string::npos);
}

} // namespace
} // namespace velora
