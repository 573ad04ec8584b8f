/*
 * Checks how a results database that cannot be opened is reported and how a damaged one is moved
 * out of the way. The first test runs init_db on two damaged files and on a folder, then compares
 * the French message and the damaged flag. The second picks a dated name and moves the database
 * with its journal to it. Choosing the name and moving the file are separate calls, so the test
 * can occupy a name in between.
 */
#include "store/database.h"

#include "base/paths.h"
#include "support/damaged_database.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <ctime>

namespace velora {
namespace {

namespace fs = std::filesystem;

// On success this returns an empty string and leaves *damaged untouched, so callers start the flag
// at the opposite of the value they expect.
std::string failure_of(const fs::path& db, bool* damaged = nullptr) {
    try {
        init_db(db);
    } catch (const std::exception& e) {
        if (damaged != nullptr) {
            *damaged = is_damaged_database(e);
        }
        return database_failure_text(db, e);
    }
    return "";
}

TEST(DamagedDatabase, DamagedFilesAreToldApartFromOtherFailures) {
    test::TempDir dir;
    const fs::path garbage = dir / "a.db";
    test::write_file(garbage, test::not_a_database());
    const fs::path malformed = dir / "b.db";
    test::write_database_with_a_damaged_schema(malformed);
    for (const fs::path& db : {garbage, malformed}) {
        bool damaged = false;
        EXPECT_EQ(failure_of(db, &damaged),
                  "le fichier des résultats « " + db.string() + " » est endommagé : Velora Zivov ne peut pas le lire");
        EXPECT_TRUE(damaged) << db;
    }

    // A file that cannot be opened is not damaged: nothing to set aside.
    const fs::path folder = dir / "c.db";
    fs::create_directories(folder);
    bool damaged = true;
    EXPECT_EQ(failure_of(folder, &damaged), "le fichier des résultats « " + folder.string() +
                                                " » ne peut pas être utilisé : le fichier de la base de données ne "
                                                "peut pas être ouvert");
    EXPECT_FALSE(damaged);
}

TEST(DamagedDatabase, IsSetAsideWholeWithItsJournalUnderADatedName) {
    test::TempDir dir;
    const fs::path db = dir / "Velora_Q.db";
    test::write_file(db, test::not_a_database());
    test::write_file(dir / "Velora_Q.db-journal", "journal");

    // std::tm counts years from 1900 and months from 0, so this is 2 January 2025 at 08:05:09
    // local time; tm_isdst = -1 leaves summer time to mktime.
    std::tm local{};
    local.tm_year = 2025 - 1900;
    local.tm_mon = 0;
    local.tm_mday = 2;
    local.tm_hour = 8;
    local.tm_min = 5;
    local.tm_sec = 9;
    local.tm_isdst = -1;
    const auto when = std::chrono::system_clock::from_time_t(std::mktime(&local));
    const fs::path aside = damaged_database_name(db, when);
    EXPECT_EQ(aside, dir / path_from_utf8("Velora_Q.db.endommagé-20250102-080509"));
    // Taking the first name forces the next call, with the same time, to add "-2".
    test::write_file(aside, "déjà là");
    EXPECT_EQ(damaged_database_name(db, when), dir / path_from_utf8("Velora_Q.db.endommagé-20250102-080509-2"))
        << "an earlier file set aside is never replaced";

    const fs::path second = damaged_database_name(db, when);
    set_aside_damaged_database(db, second);
    EXPECT_FALSE(fs::exists(db));
    EXPECT_FALSE(fs::exists(dir / "Velora_Q.db-journal")) << "a new database must not pick up the old journal";
    EXPECT_EQ(test::read_file(second), test::not_a_database());
    // += appends to a copy of the path without a separator, giving "...-2-journal" beside the
    // database.
    EXPECT_EQ(test::read_file(fs::path(second) += "-journal"), "journal");
    EXPECT_EQ(test::read_file(aside), "déjà là");
}

} // namespace
} // namespace velora
