/*
 * Checks sorting, filtering, reading and deleting of stored results. Each fixture test starts from
 * the same six rows, saved through save_result into a new database, so ids 1 to 6 follow the order
 * of SEEDS and most expected answers are lists of ids. Changing a seed's place, date or figures
 * therefore changes the expected lists. Deletions are also checked in the tables themselves, where
 * leftover error or outbox rows would show. The LIKE pattern builder is tested without a database.
 */
#include "base/host_name.h"
#include "store/database.h"
#include "store/result_query.h"
#include "store/results_store.h"
#include "support/temp_dir.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <gtest/gtest.h>

#include <chrono>

namespace velora {
namespace {

using namespace std::chrono;

// One result to save. The mistakes figure is also the number of error rows stored with it.
struct Seed {
    const char* student;
    const char* cls;
    const char* dictation;
    int month, day;
    int score, total, mistakes;
};

// Six results, inserted in id order; their dates are not in id order.
constexpr Seed SEEDS[] = {
    {"Léa", "CM1", "La chèvre de M. Seguin", 10, 5, 90, 10, 1},
    {"lea", "CM2", "La chèvre de M. Dupont", 10, 1, 40, 10, 6},
    {"Émile", "CM1", "Le loup", 10, 10, 75, 8, 1},
    {"100%_sûr", "", "Le loup", 10, 20, 55, 9, 4},
    {"Zoé", "CM2", "Automne", 11, 2, 100, 12, 0},
    {"O'Brien \"Bob\"", "CM1", "Été", 10, 15, 20, 10, 8},
};

// GoogleTest builds a new fixture object for each test, so what one test deletes or adds is never
// seen by another.
class ResultQueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        init_db(db);
        for (const Seed& s : SEEDS) {
            // Midnight UTC of the day plus eight hours. Émile's row thus falls exactly on
            // 2025-10-10T08:00:00, the instant the since and before filters use as their bound.
            const auto when =
                sys_days{year{2025} / month{static_cast<unsigned>(s.month)} / day{static_cast<unsigned>(s.day)}} +
                hours{8};
            ResultMarking marking;
            marking.marking_scheme = "standard";
            // Error positions run from 0, so a result with six mistakes ends at position 5.
            for (int i = 0; i < s.mistakes; ++i) {
                marking.errors.push_back({i, "accent", "é", "e", 1.0});
            }
            // The clock is passed in so that the dates are those of SEEDS and not the time of the
            // run.
            save_result(
                db, s.student, s.cls, s.dictation, s.score, s.total, s.mistakes, std::string("texte de ") + s.student,
                [when] { return system_clock::time_point(when); }, marking, "", std::string("référence"));
        }
    }

    // Keeps the order of the query, so comparing the lists checks the sort as well as which rows
    // were found.
    std::vector<long long> ids(const ResultQuery& query) const {
        std::vector<long long> out;
        for (const ResultSummary& row : query_result_summaries(db, query)) {
            out.push_back(row.id);
        }
        return out;
    }
    // The default sort applies here: highest id first, not latest date, which would give 5, 4, 6,
    // 3, 1, 2.
    std::vector<long long> ids(const ResultFilter& filter) const { return ids(ResultQuery{filter}); }

    // Reads the table directly, because error rows left behind by a deleted result could not be
    // reached through that result. COUNT(*) gives one row even when nothing matches, so the step's
    // return isn't checked.
    long long error_rows(long long id) const {
        SQLite::Database d(db.string());
        SQLite::Statement q(d, "SELECT COUNT(*) FROM result_errors WHERE result_id = ?");
        q.bind(1, static_cast<std::int64_t>(id));
        q.executeStep();
        return q.getColumn(0).getInt64();
    }

    // Must stay declared before db, whose initial value is built from it.
    test::TempDir dir;
    std::filesystem::path db = dir / "Velora_Q.db";
};

TEST_F(ResultQueryTest, SortsByEveryColumnBothWaysNamesInFrenchOrderTiesNewestFirst) {
    using V = std::vector<long long>;
    // Descending is not simply ascending reversed: the two "Le loup" rows come as 4, 3 in both
    // lists, because ties keep the newest first whichever way the column is sorted.
    const struct {
        ResultColumn column;
        V ascending;
        V descending;
    } cases[] = {
        {ResultColumn::id, {1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1}},
        // Digits, then É with E, lower case before upper, accents after the bare letter.
        {ResultColumn::student, {4, 3, 2, 1, 6, 5}, {5, 6, 1, 2, 3, 4}},
        // The rows without a class come first; equal classes keep the newest first.
        {ResultColumn::cls, {4, 6, 3, 1, 5, 2}, {5, 2, 6, 3, 1, 4}},
        {ResultColumn::dictation, {5, 6, 2, 1, 4, 3}, {4, 3, 1, 2, 6, 5}},
        {ResultColumn::date, {2, 1, 3, 6, 4, 5}, {5, 4, 6, 3, 1, 2}},
        {ResultColumn::score, {6, 2, 4, 3, 1, 5}, {5, 1, 3, 4, 2, 6}},
        // Errors, then words: 1/8 before 1/10.
        {ResultColumn::mistakes, {5, 3, 1, 4, 2, 6}, {6, 2, 4, 1, 3, 5}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ids(ResultQuery{{}, c.column, false}), c.ascending) << static_cast<int>(c.column);
        EXPECT_EQ(ids(ResultQuery{{}, c.column, true}), c.descending) << static_cast<int>(c.column);
    }
}

TEST_F(ResultQueryTest, EachFilterAndTheirCombinations) {
    using V = std::vector<long long>;
    const auto student = [](const char* name) {
        ResultFilter f;
        f.student = name;
        return f;
    };
    ResultFilter cm1;
    cm1.cls = "CM1";
    ResultFilter no_class;
    // An empty class is a filter of its own and selects the rows without a class. Leaving cls
    // unset keeps every class.
    no_class.cls = "";
    ResultFilter loup;
    loup.dictation = "Le loup";
    ResultFilter seguin;
    seguin.dictation = "La chèvre de M. Seguin";
    ResultFilter since;
    since.since_utc = "2025-10-10T08:00:00";
    ResultFilter before;
    before.before_utc = "2025-10-10T08:00:00";
    ResultFilter period;
    // Léa on 5 October and Émile on the 10th are inside. O'Brien's row is on the 15th at 08:00,
    // after the midnight that ends the period.
    period.since_utc = "2025-10-05T00:00:00";
    period.before_utc = "2025-10-15T00:00:00";
    ResultFilter below55;
    // The bound is strict: the row scoring exactly 55 stays out, leaving 40 and 20.
    below55.score_below = 55;
    ResultFilter cm1_below80 = cm1;
    cm1_below80.score_below = 80;
    ResultFilter lea_cm2 = student("lea");
    lea_cm2.cls = "CM2";
    ResultFilter cm1_loup_period = cm1;
    cm1_loup_period.dictation = "Le loup";
    cm1_loup_period.since_utc = "2025-10-01T00:00:00";
    cm1_loup_period.before_utc = "2025-10-11T00:00:00";

    // An unescaped % or _ would match all six names, so finding only row 4 shows that they are
    // taken as characters.
    const struct {
        const char* name;
        ResultFilter filter;
        V expected;
    } cases[] = {
        {"nothing", {}, {6, 5, 4, 3, 2, 1}},
        {"class", cm1, {6, 3, 1}},
        {"no class", no_class, {4}},
        {"dictation", loup, {4, 3}},
        {"dictation with a period inside", seguin, {1}},
        {"pupil, case and accents aside", student("lea"), {2, 1}},
        {"pupil in capitals", student("LÉA"), {2, 1}},
        {"pupil, accent typed where there is none", student("léa"), {2, 1}},
        {"pupil, part of a name", student("mil"), {3}},
        {"percent is a character", student("%"), {4}},
        {"underscore is a character", student("_"), {4}},
        {"percent and underscore together", student("0%_s"), {4}},
        {"apostrophe", student("'"), {6}},
        {"double quotes", student("\"bob\""), {6}},
        {"backslash", student("\\"), {}},
        {"statement text", student("'; DROP TABLE results; --"), {}},
        {"no such pupil", student("xyz"), {}},
        {"since, inclusive", since, {6, 5, 4, 3}},
        {"before, exclusive", before, {2, 1}},
        {"period", period, {3, 1}},
        {"score under", below55, {6, 2}},
        {"class and score", cm1_below80, {6, 3}},
        {"pupil and class", lea_cm2, {2}},
        {"class, dictation and period", cm1_loup_period, {3}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ids(c.filter), c.expected) << c.name;
    }
    // After the quotes and statement text above, the table still holds its six rows.
    EXPECT_EQ(count_results(db), 6);
}

TEST_F(ResultQueryTest, SummariesCarryEveryShownColumnAndChoicesComeOnceInOrder) {
    ResultFilter f;
    f.dictation = "Automne";
    const std::vector<ResultSummary> rows = query_result_summaries(db, ResultQuery{f});
    ASSERT_EQ(rows.size(), 1u);
    // Zoé is the fifth seed, hence id 5; her date reads back as ISO text with its UTC offset.
    EXPECT_EQ(rows[0],
              (ResultSummary{5, "Zoé", "CM2", "Automne", "2025-11-02T08:00:00+00:00", 100, 12, 0, local_host_name()}));

    const ResultChoices choices = result_choices(db);
    // The empty class is offered as a choice, since result 4 has none. In the dictations below,
    // Été comes between A and L, where comparing bytes would put it last.
    EXPECT_EQ(choices.classes, (std::vector<std::string>{"", "CM1", "CM2"}));
    EXPECT_EQ(choices.dictations, (std::vector<std::string>{"Automne", "Été", "La chèvre de M. Dupont",
                                                            "La chèvre de M. Seguin", "Le loup"}));
}

TEST_F(ResultQueryTest, FindResultReadsTheTextsAndErrorsOfOneResult) {
    const auto detail = find_result(db, 2);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->row.student, "lea");
    EXPECT_EQ(detail->row.student_text, "texte de lea");
    EXPECT_EQ(detail->reference_text, std::optional<std::string>("référence"));
    EXPECT_EQ(detail->marking_scheme, std::optional<std::string>("standard"));
    ASSERT_EQ(detail->errors.size(), 6u);
    EXPECT_EQ(detail->errors[5].ord, 5);
    // An unknown id gives nullopt, not an exception.
    EXPECT_EQ(find_result(db, 99), std::nullopt);

    // A row of an older version: no reference stored.
    save_result(db, "Noé", "CP", "Vieux", 50, 2, 1, "x");
    // The six seeds took ids 1 to 6, so the row just saved is 7.
    EXPECT_EQ(find_result(db, 7)->reference_text, std::nullopt);
}

TEST_F(ResultQueryTest, DeletionTakesTheResultsWithTheirErrorsAndNothingElse) {
    const std::vector<long long> chosen = {2, 5, 99};
    // The return value counts rows really deleted: 99 names no result and adds nothing.
    EXPECT_EQ(delete_results(db, chosen), 2u);
    EXPECT_EQ(ids(ResultFilter{}), (std::vector<long long>{6, 4, 3, 1}));
    EXPECT_EQ(error_rows(2), 0);
    EXPECT_EQ(error_rows(6), 8);
    EXPECT_EQ(error_rows(1), 1);
    SQLite::Database d(db.string());
    // Saving put each result in the outbox, so the two deleted ones must leave it and the four
    // others must still wait there.
    EXPECT_EQ(d.execAndGet("SELECT COUNT(*) FROM outbox WHERE result_id IN (2, 5)").getInt(), 0);
    EXPECT_EQ(d.execAndGet("SELECT COUNT(*) FROM outbox").getInt(), 4);
}

TEST_F(ResultQueryTest, ADeletionThatFailsPartWayDeletesNothing) {
    {
        // SQLiteCpp opens read-only unless told otherwise, and creating a trigger needs write
        // access. The scope closes the connection before the deletion runs.
        SQLite::Database d(db.string(), SQLite::OPEN_READWRITE);
        d.exec("CREATE TRIGGER keep_five BEFORE DELETE ON results WHEN old.id = 5 "
               "BEGIN SELECT RAISE(ABORT, 'refusé'); END");
    }
    const std::vector<long long> chosen = {2, 5};
    // The trigger refuses only result 5, so result 2 could be deleted on its own; it must survive
    // along with its six error rows, which takes one transaction around the whole list.
    EXPECT_THROW(delete_results(db, chosen), SQLite::Exception);
    EXPECT_EQ(ids(ResultFilter{}), (std::vector<long long>{6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(error_rows(2), 6);
}

TEST(LikePatternTest, EscapesOnlyTheWildcardsAndTheEscape) {
    EXPECT_EQ(like_contains_pattern("léa"), "%léa%");
    // Each %, _ and backslash of the text gains a backslash, while the outer two % stay wildcards.
    EXPECT_EQ(like_contains_pattern("100%_a\\b"), "%100\\%\\_a\\\\b%");
    // An empty search gives a pattern that matches any text.
    EXPECT_EQ(like_contains_pattern(""), "%%");
}

} // namespace
} // namespace velora
