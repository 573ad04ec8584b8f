#include "teacher/teacher_access.h"

#include "base/constants.h"
#include "base/install_config.h"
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
    // Declared before the path below, because members are initialised in this order and the path
    // is built from the folder.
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
    // A folder under the database's name makes the write fail without relying on file permissions.
    std::filesystem::remove(db);
    std::filesystem::create_directory(db);
    EXPECT_ANY_THROW(access.change_password("autre"));
    EXPECT_EQ(access.password_hash(), in_force);
    EXPECT_EQ(access.log_in("éàüç"), TeacherAccess::Login::opened);
}

TEST_F(TeacherAccessTest, TheFirstPasswordIsChosenOnlyWhileNoneIsInForce) {
    // A configuration with no password and an empty database: nobody is in until one is chosen.
    InstallConfig config;
    const std::string verifier = read_startup_settings(db, config).teacher_password_hash;
    TeacherAccess access(db, verifier);
    ASSERT_TRUE(access.needs_first_password());
    EXPECT_EQ(access.log_in("Dictees"), TeacherAccess::Login::refused);
    EXPECT_TRUE(access.choose_first_password("Préau 2027"));
    EXPECT_TRUE(access.is_open());
    EXPECT_FALSE(access.needs_first_password());
    // Stored as the salted form: the next window starts with it.
    EXPECT_EQ(read_startup_settings(db, config).teacher_password_hash, access.password_hash());
    EXPECT_TRUE(access.password_hash().starts_with("$argon2id$"));

    // Once one is in force, nobody replaces it without logging in.
    access.log_out();
    EXPECT_FALSE(access.choose_first_password("pirate"));
    EXPECT_FALSE(access.is_open());
    EXPECT_EQ(access.log_in("pirate"), TeacherAccess::Login::refused);
    TeacherAccess next_window(db, read_startup_settings(db, config).teacher_password_hash);
    EXPECT_FALSE(next_window.needs_first_password());
    EXPECT_FALSE(next_window.choose_first_password("pirate"));
    EXPECT_EQ(next_window.log_in("Préau 2027"), TeacherAccess::Login::opened);

    // A configured password, in clear or as a hash, needs no choosing.
    config.default_password = "Dictees";
    EXPECT_FALSE(TeacherAccess(dir / "other.db", initial_password_verifier(config)).needs_first_password());
}

TEST(NewPasswordRefusalTest, TooShortInCharactersOrDifferentConfirmation) {
    const std::string too_short = "Le mot de passe doit contenir au moins 4 caractères.";
    const std::string differ = "Les deux mots de passe ne correspondent pas.";
    const struct {
        const char* password;
        const char* confirmation;
        std::string refusal;
    } cases[] = {
        {"", "", too_short},      {"abc", "abc", too_short}, {"éàü", "éàü", too_short}, // six bytes, three characters
        {"abcd", "abce", differ}, {"abcd", "abcd ", differ},                            // taken as typed, never trimmed
        {"abcd", "abcd", ""},     {"éàüç", "éàüç", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(new_password_refusal(c.password, c.confirmation), c.refusal) << c.password << " / " << c.confirmation;
    }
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
