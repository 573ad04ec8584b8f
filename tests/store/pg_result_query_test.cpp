// The teacher's queries on the results server give what the same queries give on a PC's file.
#include "store/database.h"
#include "store/outbox.h"
#include "store/pg_results_server.h"
#include "store/result_query.h"
#include "store/result_uid.h"
#include "store/results_sender.h"
#include "store/results_store.h"
#include "support/postgres_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>

namespace velora {
namespace {

using namespace std::chrono;

// One result to save. mistakes is both the stored count and the number of error rows SetUp makes
// for it, so changing it here also changes the totals the tests expect.
struct Seed {
    const char* student;
    const char* cls;
    const char* dictation;
    int month, day;
    int score, total, mistakes;
    const char* poste;
};

// Results in id order whose dates, names and scores are not; names that differ by case and
// accents only, and names with LIKE's own characters.
constexpr Seed SEEDS[] = {
    {"Léa", "CM1", "La chèvre de M. Seguin", 10, 5, 90, 10, 1, "PC-01"},
    {"lea", "CM2", "La chèvre de M. Dupont", 10, 1, 40, 10, 6, "PC-02"},
    {"Émile", "CM1", "Le loup", 10, 10, 75, 8, 1, "PC-01"},
    {"100%_sûr", "", "Le loup", 10, 20, 55, 9, 4, "PC-03"},
    {"Zoé", "CM2", "Automne", 11, 2, 100, 12, 0, "PC-02"},
    {"O'Brien \"Bob\"", "CM1", "Été", 10, 15, 20, 10, 8, "PC-01"},
    {"élodie", "cm1", "automne", 10, 15, 75, 8, 1, "PC-03"},
    {"Zoé", "CM2", "Automne", 11, 2, 100, 12, 0, "PC-01"},
};

// Gives each test the same eight seeds in a SQLite file and in a PostgreSQL database, so that a
// query on one can be checked against the other. GoogleTest builds a new fixture object per test,
// hence new ids from 1 on both sides.
class PgResultQueryTest : public ::testing::Test {
protected:
    static test::PostgresServer& pg() { return test::shared_postgres_server(); }

    void SetUp() override {
        init_db(db);
        for (const Seed& s : SEEDS) {
            // A fixed instant in UTC: month 10, day 5 gives 2025-10-05 at 08:00. It is handed to
            // save_result as a clock, so the dates need not follow the order of saving.
            const auto when =
                sys_days{year{2025} / month{static_cast<unsigned>(s.month)} / day{static_cast<unsigned>(s.day)}} +
                hours{8};
            ResultMarking marking{"standard", {}};
            // One error per mistake: 1 + 6 + 1 + 4 + 0 + 8 + 1 + 0 makes the 21 errors counted in
            // a later test.
            for (int i = 0; i < s.mistakes; ++i) {
                marking.errors.push_back({i, "accent", "é", "e", 1.0});
            }
            save_result(
                db, s.student, s.cls, s.dictation, s.score, s.total, s.mistakes, std::string("texte de ") + s.student,
                [when] { return system_clock::time_point(when); }, marking, s.poste);
        }
        // Sent in id order to a fresh database: the server's ids are the PC's.
        const SyncOutcome outcome = sync_outbox(db, server, "DEFAUT");
        // A fatal failure in SetUp keeps the test body from running, so no test compares against a
        // half-filled server.
        ASSERT_FALSE(outcome.failed) << outcome.diagnostic;
    }

    test::TempDir dir;
    std::filesystem::path db = dir / "Velora_Q.db";
    PgResultsServer server{{pg().uri(pg().create_database(), test::PostgresServer::ADMIN_USER, pg().admin_password()),
                            {},
                            RESULTS_SERVER_TIMEOUT}};
};

// Joins the ids, each followed by a space, as in "7 4 ", so a wrong order reads at a glance in a
// failure message.
std::string describe(const std::vector<ResultSummary>& rows) {
    std::string out;
    for (const ResultSummary& r : rows) {
        out += std::to_string(r.id) + " ";
    }
    return out;
}

// A second try and a result with gaps reach the server with their link, mode and provenance, and
// read there as on the PC: both scores, the mode, the stored view.
TEST_F(PgResultQueryTest, TriesModesAndProvenanceReadOnTheServerAsOnThePc) {
    ResultMarking first{"standard", {{0, "accord", "dort", "dors", 1.0}}};
    first.provenance = {"fr", 1, std::nullopt, "{\"form\":1}"};
    first.word_count = 3; // "Le chat dort." (the second try has none, as an older version stored it)
    const long long first_id = save_result(db, "Léa", "CM1", "Le chat", 71, 7, 1, "Le chat dors.", {}, first, "PC-01");
    ResultMarking second{"standard", {}};
    second.attempt = 2;
    // The link to the first try is its uid, read back from the file, so the first try has to be
    // saved before this one.
    second.provenance = {"fr", 1, result_uid(db, first_id), "{\"form\":1,\"pieces\":[]}"};
    const long long second_id =
        save_result(db, "Léa", "CM1", "Le chat", 100, 7, 0, "Le chat dort.", {}, second, "PC-01");
    ResultMarking gaps{"demi-fautes", {}};
    gaps.mode = std::string(RESULT_MODE_GAPS);
    gaps.provenance.voice = "fr-be";
    gaps.word_count = 2;
    const long long gaps_id = save_result(db, "Tom", "CM1", "Le saut", 50, 2, 1, "Un seau.", {}, gaps, "PC-02");
    // SetUp already sent the eight seeds, so this second round carries the three new results,
    // numbered 9 to 11.
    const SyncOutcome outcome = sync_outbox(db, server, "DEFAUT");
    ASSERT_FALSE(outcome.failed) << outcome.diagnostic;

    for (const long long id : {first_id, second_id, gaps_id}) {
        const std::optional<ResultDetail> here = find_result(db, id);
        const std::optional<ResultDetail> there = server.find(id); // the server's ids are the PC's
        ASSERT_TRUE(here && there) << id;
        EXPECT_EQ(there->row, here->row) << id;
        EXPECT_EQ(there->provenance, here->provenance) << id;
        EXPECT_EQ(lower_case_uid(there->uid), lower_case_uid(here->uid)) << id;
    }
    const std::optional<ResultDetail> linked = server.find(second_id);
    EXPECT_EQ(linked->row.attempt, 2);
    // 71 is the score of the first try, reached through the stored uid; the second try's own score
    // is 100.
    EXPECT_EQ(linked->row.first_score, 71);
    EXPECT_EQ(server.find(gaps_id)->row.mode, RESULT_MODE_GAPS);
    EXPECT_EQ(server.find(first_id)->row.word_count, 3);
    EXPECT_EQ(server.find(second_id)->row.word_count, std::nullopt);
    ResultQuery by_attempt;
    by_attempt.sort = ResultColumn::attempt;
    by_attempt.descending = true;
    EXPECT_EQ(server.query_summaries(by_attempt), query_result_summaries(db, by_attempt));
    EXPECT_EQ(server.query_summaries(by_attempt).front().id, second_id);
}

TEST_F(PgResultQueryTest, EveryOrderAndFilterGivesTheRowsThePcsFileGives) {
    // Builds 40 queries: ten columns in two directions, then ten filters in two orders. The
    // expected rows are not written out; the PC's file supplies them for each query.
    std::vector<ResultQuery> queries;
    for (const ResultColumn column :
         {ResultColumn::id, ResultColumn::student, ResultColumn::cls, ResultColumn::dictation, ResultColumn::date,
          ResultColumn::score, ResultColumn::mistakes, ResultColumn::poste, ResultColumn::mode,
          ResultColumn::attempt}) {
        for (const bool descending : {true, false}) {
            queries.push_back({{}, column, descending});
        }
    }
    const auto filter = [](auto set) {
        ResultFilter f;
        set(f);
        return f;
    };
    // "%_" occurs in one seed's name, but as an unescaped LIKE pattern it would match every
    // non-empty name. 75 is the exact score of two seeds, so a bound taken as inclusive on one
    // side only would show.
    const ResultFilter filters[] = {
        filter([](ResultFilter& f) { f.cls = "CM1"; }),
        filter([](ResultFilter& f) { f.cls = ""; }),
        filter([](ResultFilter& f) { f.dictation = "Le loup"; }),
        filter([](ResultFilter& f) { f.student = "LEA"; }),
        filter([](ResultFilter& f) { f.student = "%_"; }),
        filter([](ResultFilter& f) { f.student = "o'brien \"b"; }),
        filter([](ResultFilter& f) {
            // Takes in the seeds of 10 and 15 October, ids 3, 6 and 7; those of 1, 5 and 20
            // October and 2 November fall outside.
            f.since_utc = "2025-10-10T00:00:00";
            f.before_utc = "2025-10-16T00:00:00";
        }),
        filter([](ResultFilter& f) { f.score_below = 75; }),
        filter([](ResultFilter& f) {
            f.cls = "CM2";
            f.student = "zo";
            // Above the highest score, 100, so the bound removes nothing while still being
            // combined with the two other conditions.
            f.score_below = 101;
        }),
        filter([](ResultFilter& f) { f.student = "personne"; }),
    };
    for (const ResultFilter& f : filters) {
        queries.push_back({f, ResultColumn::student, false});
        queries.push_back({f});
    }
    for (const ResultQuery& q : queries) {
        SCOPED_TRACE(::testing::Message() << "sort " << static_cast<int>(q.sort) << (q.descending ? " desc" : " asc")
                                          << " pupil '" << q.filter.student << "'");
        const std::vector<ResultSummary> expected = query_result_summaries(db, q);
        const std::vector<ResultSummary> got = server.query_summaries(q);
        // Ids first, for a short message; the next check then compares whole rows.
        EXPECT_EQ(describe(got), describe(expected));
        EXPECT_EQ(got, expected);
    }
}

TEST_F(PgResultQueryTest, ThePosteFilterAndChoicesCountAndDetail) {
    ResultQuery by_poste;
    by_poste.filter.poste = "PC-03";
    const std::vector<ResultSummary> rows = server.query_summaries(by_poste);
    // In the default order 7 precedes 4 although result 4 has the later date, 20 October against
    // 15.
    ASSERT_EQ(describe(rows), "7 4 ");
    EXPECT_EQ(rows[0].poste, "PC-03");

    const ResultChoices choices = server.choices();
    // Eight seeds give four classes: duplicates merge, names that differ by case stay apart, and
    // the empty class is kept as a choice.
    EXPECT_EQ(choices.classes, (std::vector<std::string>{"", "cm1", "CM1", "CM2"}));
    EXPECT_EQ(choices.dictations, (std::vector<std::string>{"automne", "Automne", "Été", "La chèvre de M. Dupont",
                                                            "La chèvre de M. Seguin", "Le loup"}));
    EXPECT_EQ(choices.postes, (std::vector<std::string>{"PC-01", "PC-02", "PC-03"}));
    EXPECT_EQ(choices.classes, result_choices(db).classes);
    EXPECT_EQ(server.count(), 8);

    const std::optional<ResultDetail> detail = server.find(6);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->row.student, "O'Brien \"Bob\"");
    EXPECT_EQ(detail->row.student_text, "texte de O'Brien \"Bob\"");
    EXPECT_EQ(detail->marking_scheme, "standard");
    EXPECT_EQ(detail->errors.size(), 8u);
    EXPECT_FALSE(server.find(999));
}

TEST_F(PgResultQueryTest, WholeResultsAndErrorsComeInTheQuerysOrder) {
    ResultQuery q;
    // Scores 75 and 100 each occur twice, so the two sides must also break ties alike: the ids are
    // compared as lists, order included.
    q.sort = ResultColumn::score;
    q.descending = false;
    std::vector<long long> ids;
    std::size_t errors = 0;
    server.for_each_result(q, [&](const ServerResult& r) {
        ids.push_back(r.row.id);
        errors += r.errors.size();
        EXPECT_EQ(r.row.student_text, "texte de " + r.row.student);
    });
    std::vector<long long> expected;
    for (const ResultSummary& s : query_result_summaries(db, q)) {
        expected.push_back(s.id);
    }
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(errors, 21u);

    std::vector<long long> error_results;
    // Collects one result id per error, so the comparison covers how many errors each result has
    // and the order in which results follow each other.
    server.for_each_error([&](const ResultErrorRow& row) { error_results.push_back(row.result_id); });
    std::vector<long long> local_results;
    for_each_result_error(db, [&](const ResultErrorRow& row) { local_results.push_back(row.result_id); });
    EXPECT_EQ(error_results, local_results);
}

} // namespace
} // namespace velora
