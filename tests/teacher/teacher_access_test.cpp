#include "teacher/teacher_access.h"

#include "base/constants.h"
#include "store/settings_store.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// A clock that moves only when the test moves it.
struct HandClock {
    std::chrono::steady_clock::time_point now{};
    LoginClock clock() {
        return [this] {
            return now;
        };
    }
};

class TeacherAccessTest : public ::testing::Test {
protected:
    void SetUp() override { init_db(db); }
    test::TempDir dir;
    std::filesystem::path db = dir / "Velora_Q.db";
};

TEST_F(TeacherAccessTest, OnlyThePasswordInForceTakenAsTypedOpensTheArea) {
    HandClock hand; // tries paced out, so that none has to wait
    TeacherAccess access(db, hash_password("Dictees"), hand.clock());
    EXPECT_FALSE(access.is_open());
    EXPECT_EQ(access.log_in(""), TeacherAccess::Login::nothing_typed);
    for (const char* refused : {"dictees", "Dictees ", " Dictees", "x"}) {
        EXPECT_EQ(access.log_in(refused), TeacherAccess::Login::refused) << refused;
        EXPECT_FALSE(access.is_open());
        hand.now += MAX_LOGIN_WAIT;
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

TEST_F(TeacherAccessTest, AfterThreeWrongPasswordsEachTryWaitsLongerUpToThirtySeconds) {
    using namespace std::chrono_literals;
    HandClock hand;
    TeacherAccess access(db, hash_password("Dictees"), hand.clock());
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(access.log_in("faux"), TeacherAccess::Login::refused);
        EXPECT_EQ(access.login_wait_seconds(), 0) << "the first tries cost nothing";
    }
    // The wait that each wrong password in a row earns, from the third on.
    const int waits[] = {1, 2, 4, 8, 16, 30, 30};
    for (const int wait : waits) {
        SCOPED_TRACE(wait);
        EXPECT_EQ(access.log_in("faux"), TeacherAccess::Login::refused);
        EXPECT_EQ(access.login_wait_seconds(), wait);
        EXPECT_EQ(access.login_wait_message(), "Trop d'essais : réessayez dans " + std::to_string(wait) + " s.");
        // Until the wait is over every try is turned away at once, the right password too (it is
        // not checked), and turning them away makes the wait no longer.
        hand.now += std::chrono::seconds(wait) - 1ms;
        EXPECT_EQ(access.login_wait_seconds(), 1) << "seconds rounded up";
        EXPECT_EQ(access.log_in("Dictees"), TeacherAccess::Login::too_soon);
        EXPECT_EQ(access.log_in(""), TeacherAccess::Login::nothing_typed);
        EXPECT_FALSE(access.is_open());
        EXPECT_EQ(access.login_wait_seconds(), 1);
        hand.now += 1ms;
        EXPECT_EQ(access.login_wait_seconds(), 0);
    }

    // Another window counts its own tries.
    EXPECT_EQ(TeacherAccess(db, hash_password("Dictees"), hand.clock()).log_in("Dictees"),
              TeacherAccess::Login::opened);

    // Once the wait is over the right password opens, and the count starts again.
    EXPECT_EQ(access.log_in("Dictees"), TeacherAccess::Login::opened);
    access.log_out();
    for (int k = 0; k < FREE_LOGIN_FAILURES; ++k) {
        EXPECT_EQ(access.login_wait_seconds(), 0);
        EXPECT_EQ(access.log_in("faux"), TeacherAccess::Login::refused);
    }
    EXPECT_EQ(access.login_wait_seconds(), 1);
}

} // namespace
} // namespace velora
