#include "teacher/result_dates.h"
#include "teacher/result_views.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace velora {
namespace {

// Central European time whatever the machine's zone: UTC+1 in winter, UTC+2 in summer, without
// needing the zone files.
class ParisTime : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        saved_ = tz ? std::optional<std::string>(tz) : std::nullopt;
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
    }
    void TearDown() override {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

ResultSummary sample_summary() {
    return ResultSummary{42, "Léa", "CM1",  "La chèvre de M. Seguin", "2025-10-26T23:59:59.999999+00:00", 71,
                         7,  2,     "PC-01"};
}

ResultRow sample_row() {
    return ResultRow{42, "Léa", "CM1", "La chèvre de M. Seguin",    "2025-10-26T23:59:59.999999+00:00",
                     71, 7,     2,     "Le chat dors\nsur le tapis"};
}

using ResultTableCellsTest = ParisTime;

TEST_F(ResultTableCellsTest, NineCellsWithWholeNameLocalTimeScoreErrorsModeAndTry) {
    // 23:59 UTC on the last Sunday of October is 00:59 the next day in Paris (winter time).
    const std::array<std::string, 9> expected = {
        "42", "Léa", "CM1", "La chèvre de M. Seguin", "27/10/2025 00:59", "71%", "2/7", "dictée", "1"};
    EXPECT_EQ(result_table_cells(sample_summary()), expected);
}

// A second try shows its first try's score beside its own; a first try, or a second whose first
// was deleted, shows its number alone.
TEST(AttemptCellTest, SecondTryShowsBothScoresWhileTheFirstIsKnown) {
    struct Case {
        std::int64_t attempt;
        std::optional<std::int64_t> first;
        std::optional<std::int64_t> score;
        const char* cell;
        const char* line;
    };
    const Case cases[] = {
        {1, std::nullopt, 72, "1", ""},
        {2, 72, 90, "2 (72 → 90)", "1er essai 72 % → 2e essai 90 %"},
        {2, std::nullopt, 90, "2", ""},
        {2, 0, 100, "2 (0 → 100)", "1er essai 0 % → 2e essai 100 %"},
    };
    for (const Case& c : cases) {
        ResultSummary row = sample_summary();
        row.attempt = c.attempt;
        row.first_score = c.first;
        row.score = c.score;
        EXPECT_EQ(result_table_cell(row, 8), c.cell) << c.attempt;
        EXPECT_EQ(attempts_line(c.attempt, c.first, c.score), c.line) << c.attempt;
    }
    ResultSummary gaps = sample_summary();
    gaps.mode = std::string(RESULT_MODE_GAPS);
    EXPECT_EQ(result_table_cell(gaps, 7), "trous");
}

// Rows of an older file whose counts were never stored, or counts edited beyond 32 bits.
TEST_F(ResultTableCellsTest, UnknownCountsAreEmptyAndLargeOnesWhole) {
    ResultSummary row = sample_summary();
    row.score = std::nullopt;
    row.total_words = std::nullopt;
    EXPECT_EQ(result_table_cell(row, 5), "");
    EXPECT_EQ(result_table_cell(row, 6), "2/");
    ResultRow full = sample_row();
    full.score = std::nullopt;
    full.total_words = std::nullopt;
    EXPECT_NE(format_result_detail(full).find("Score:  | Erreurs: 2/\n"), std::string::npos)
        << format_result_detail(full);
    row.score = 99999999999999;
    EXPECT_EQ(result_table_cell(row, 5), "99999999999999%");
}

using ResultDetailTest = ParisTime;

TEST_F(ResultDetailTest, HeaderLinesFullTextAndRules) {
    const std::string expected = "ID: 42 | Dictée: La chèvre de M. Seguin\n"
                                 "Élève: Léa (CM1) | Score: 71% | Erreurs: 2/7\n"
                                 "Date: 27/10/2025 00:59\n" +
                                 std::string(80, '=') +
                                 "\n"
                                 "Texte de l'élève (Complet) :\n"
                                 "Le chat dors\nsur le tapis\n"
                                 "\n" +
                                 std::string(77, '=') + "\n";
    EXPECT_EQ(format_result_detail(sample_row()), expected);
}

TEST_F(ResultDetailTest, DatesThatDoNotReadAreShownAsStored) {
    ResultRow row = sample_row();
    for (const char* odd : {"2025-10-26T1", "", "hier", "2025-02-30T10:00:00+00:00"}) {
        row.date = odd;
        EXPECT_NE(format_result_detail(row).find("Date: " + std::string(odd) + "\n"), std::string::npos) << odd;
    }
}

using ResultDatesTest = ParisTime;

TEST_F(ResultDatesTest, StoredFormsReadAsTheSameMomentAndShowInLocalTime) {
    const std::pair<const char*, const char*> cases[] = {
        {"2025-10-26T14:03:09+00:00", "26/10/2025 15:03"},        // winter time: +1
        {"2025-10-26T14:03:09.123456+00:00", "26/10/2025 15:03"}, // fraction
        {"2025-10-26T14:03:09Z", "26/10/2025 15:03"},             // Z
        {"2025-10-26T16:03:09+02:00", "26/10/2025 15:03"},        // another offset
        {"2025-10-26 14:03", "26/10/2025 15:03"},                 // no seconds, no offset: UTC
        {"2025-07-14T10:00:00+00:00", "14/07/2025 12:00"},        // summer time: +2
        {"2025-12-31T23:30:00+00:00", "01/01/2026 00:30"},        // across a new year
        // The night clocks go back: 02:30 comes twice, first in summer time, then in winter time.
        {"2025-10-26T00:30:00+00:00", "26/10/2025 02:30"},
        {"2025-10-26T01:30:00+00:00", "26/10/2025 02:30"},
        {"2025-10-26T02:30:00+00:00", "26/10/2025 03:30"},
        // The night clocks go forward: 02:00–03:00 does not exist.
        {"2025-03-30T00:59:00+00:00", "30/03/2025 01:59"},
        {"2025-03-30T01:00:00+00:00", "30/03/2025 03:00"},
    };
    for (const auto& [stored, shown] : cases) {
        EXPECT_EQ(shown_result_date(stored), shown) << stored;
    }
}

TEST_F(ResultDatesTest, ALocalDayBeginsAtItsLocalMidnightInUtc) {
    EXPECT_EQ(local_day_start_utc("2025-10-27"), "2025-10-26T23:00:00");
    EXPECT_EQ(local_day_start_utc("2025-07-14"), "2025-07-13T22:00:00");
    EXPECT_EQ(local_day_start_utc("2025-10-26", 1), "2025-10-26T23:00:00");
    EXPECT_EQ(local_day_start_utc("2025-12-31", 1), "2025-12-31T23:00:00");
    for (const char* bad : {"", "2025-13-01", "2025-02-30", "27/10/2025", "2025-10-27x"}) {
        EXPECT_EQ(local_day_start_utc(bad), std::nullopt) << bad;
    }
}

} // namespace
} // namespace velora
