/*
 * Results saved to a PC's SQLite file wait there until they are sent, and these tests follow them
 * through that wait. Each one saves results into a new file, reads them back in batches with
 * pending_results and, in the first test, takes them out with remove_from_outbox. Removal must
 * leave the results themselves in place. The ids written in the calls rely on the file being new,
 * so that saves are numbered from 1.
 */
#include "store/database.h"
#include "store/outbox.h"
#include "store/results_store.h"
#include "support/temp_dir.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

namespace velora {
namespace {

class OutboxTest : public ::testing::Test {
protected:
    void SetUp() override { init_db(db); }
    long long save(const std::string& student, const ResultMarking& marking = {}, const std::string& poste = "PC-01") {
        return save_result(db, student, "CM1", "Le loup", 80, 10, 2, "texte de " + student, {}, marking, poste,
                           "Le loup de " + student);
    }
    // Opens a second connection to the same file to set up row states directly. OPEN_READWRITE
    // without OPEN_CREATE throws when the file is missing, so init_db has to run first.
    void sql(const std::string& statement) const {
        SQLite::Database conn(db.string(), SQLite::OPEN_READWRITE);
        conn.exec(statement);
    }
    std::vector<std::string> students(const std::vector<ServerResult>& batch) const {
        std::vector<std::string> names;
        for (const ServerResult& r : batch) {
            names.push_back(r.row.student);
        }
        return names;
    }
    test::TempDir dir;
    // Must stay declared after dir, since members are initialised in declaration order and this
    // path is built from it.
    std::filesystem::path db = dir / "Velora_Q.db";
};

TEST_F(OutboxTest, WaitingResultsComeOldestFirstWithTheirErrorsInBatches) {
    save("A", {"demi-fautes", {{0, "accent", "été", "ete", 0.5}, {1, "omission", "le", "", 1.0}}});
    save("B");
    save("C", {"standard", {{0, "ajout", "", "gros", 1.0}}});
    save("D");

    const std::vector<ServerResult> first = pending_results(db, 3, "DEFAUT");
    ASSERT_EQ(students(first), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(first[0].row.id, 1);
    EXPECT_EQ(first[0].poste, "PC-01");
    EXPECT_EQ(first[0].uid.size(), 36u);
    EXPECT_EQ(first[0].row.student_text, "texte de A");
    EXPECT_EQ(first[0].row.score, 80);
    EXPECT_EQ(first[0].marking_scheme, "demi-fautes");
    EXPECT_EQ(first[0].reference_text, "Le loup de A") << "the text it was corrected against travels with it";
    EXPECT_EQ(first[0].errors,
              (std::vector<ResultError>{{0, "accent", "été", "ete", 0.5}, {1, "omission", "le", "", 1.0}}));
    EXPECT_TRUE(first[1].errors.empty());
    EXPECT_FALSE(first[1].marking_scheme.has_value());
    EXPECT_EQ(first[2].errors, (std::vector<ResultError>{{0, "ajout", "", "gros", 1.0}}));

    // Taken out once sent: the next batch starts after them, and skips the errors of those sent.
    remove_from_outbox(db, {1, 3});
    EXPECT_EQ(pending_result_count(db), 2u);
    const std::vector<ServerResult> rest = pending_results(db, 3, "DEFAUT");
    ASSERT_EQ(students(rest), (std::vector<std::string>{"B", "D"}));
    // B takes the first place once A has left, so an error of A attached by position would show up
    // here.
    EXPECT_TRUE(rest[0].errors.empty());
    remove_from_outbox(db, {2, 4});
    EXPECT_TRUE(pending_results(db, 3, "DEFAUT").empty());
    EXPECT_EQ(pending_result_count(db), 0u);
    EXPECT_EQ(query_results(db).size(), 4u) << "the results themselves stay";
}

TEST_F(OutboxTest, AResultOfAnOlderVersionTravelsWithThisPcsNameAndADeletedOneIsNotCounted) {
    save("A");
    save("B");
    sql("UPDATE results SET poste = NULL WHERE id = 1");
    // Deleted by plain SQL, without remove_from_outbox: two were saved, yet the count must be 1.
    sql("DELETE FROM results WHERE id = 2");
    EXPECT_EQ(pending_result_count(db), 1u);
    const std::vector<ServerResult> batch = pending_results(db, 10, "PC-SALLE-3");
    ASSERT_EQ(batch.size(), 1u);
    EXPECT_EQ(batch[0].poste, "PC-SALLE-3");
}

} // namespace
} // namespace velora
