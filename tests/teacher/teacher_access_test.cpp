#include "teacher/teacher_access.h"

#include "base/constants.h"
#include "store/settings_store.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

class TeacherAccessTest : public ::testing::Test {
protected:
    void SetUp() override { init_db(db); }
    test::TempDir dir;
    std::filesystem::path db = dir / "Velora_Q.db";
};

TEST_F(TeacherAccessTest, OnlyThePasswordInForceTakenAsTypedOpensTheArea) {
    TeacherAccess access(db, hash_password("Dictees"));
    EXPECT_FALSE(access.is_open());
    EXPECT_EQ(access.log_in(""), TeacherAccess::Login::nothing_typed);
    for (const char* refused : {"dictees", "Dictees ", " Dictees", "x"}) {
        EXPECT_EQ(access.log_in(refused), TeacherAccess::Login::refused) << refused;
        EXPECT_FALSE(access.is_open());
    }
    EXPECT_EQ(access.log_in("Dictees"), TeacherAccess::Login::opened);
    EXPECT_TRUE(access.is_open());
    access.log_out();
    EXPECT_FALSE(access.is_open());

    // An empty hash in force lets nobody in.
    TeacherAccess locked(db, "");
    EXPECT_EQ(locked.log_in("Dictees"), TeacherAccess::Login::refused);
}

TEST_F(TeacherAccessTest, ANewPasswordIsStoredAndInForceAtOnce) {
    TeacherAccess access(db, hash_password("Dictees"));
    access.change_password("éàüç");
    // Stored salted and slow, never as a bare digest.
    EXPECT_TRUE(access.password_hash().starts_with("$argon2id$")) << access.password_hash();
    EXPECT_EQ(get_setting(db, std::string(TEACHER_PASSWORD_ARGON2_KEY)), access.password_hash());
    EXPECT_EQ(get_setting(db, std::string(TEACHER_PASSWORD_KEY)), std::nullopt);
    EXPECT_EQ(access.log_in("Dictees"), TeacherAccess::Login::refused);
    EXPECT_EQ(access.log_in("éàüç"), TeacherAccess::Login::opened);

    // A database that cannot be written keeps the password in force.
    const std::string in_force = access.password_hash();
    std::filesystem::remove(db);
    std::filesystem::create_directory(db);
    EXPECT_ANY_THROW(access.change_password("autre"));
    EXPECT_EQ(access.password_hash(), in_force);
    EXPECT_EQ(access.log_in("éàüç"), TeacherAccess::Login::opened);
}

} // namespace
} // namespace velora
