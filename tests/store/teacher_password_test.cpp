#include "store/teacher_password.h"

#include "base/constants.h"
#include "store/database.h"
#include "store/settings_store.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

class TeacherPasswordTest : public ::testing::Test {
protected:
    void SetUp() override { init_db(db); }
    std::optional<std::string> stored(std::string_view key) const { return get_setting(db, std::string(key)); }
    test::TempDir dir;
    std::filesystem::path db = dir / "Velora_Q.db";
};

// Anyone who copies Velora_Q.db must not find the password from a bare digest in seconds.
TEST_F(TeacherPasswordTest, NewPasswordsAreStoredSaltedAndSlowOnly) {
    const std::string first = store_teacher_password(db, "Éléphant 4");
    EXPECT_TRUE(first.starts_with("$argon2id$v=19$m=65536,t=2,p=1$")) << first;
    EXPECT_EQ(stored(TEACHER_PASSWORD_ARGON2_KEY), first);
    EXPECT_EQ(stored(TEACHER_PASSWORD_KEY), std::nullopt);
    EXPECT_EQ(first.find(hash_password("Éléphant 4")), std::string::npos);
    EXPECT_NE(hash_password_argon2id("Éléphant 4"), first) << "salted: the same password never gives the same text";

    EXPECT_TRUE(teacher_password_matches("Éléphant 4", first));
    for (const char* wrong : {"Éléphant 4 ", "éléphant 4", "", "Elephant 4"}) {
        EXPECT_FALSE(teacher_password_matches(wrong, first)) << wrong;
    }
    EXPECT_EQ(read_startup_settings(db, "Dictees").teacher_password_hash, first);
}

TEST_F(TeacherPasswordTest, OlderDigestWorksAndIsReplacedAfterAGoodLogin) {
    set_setting(db, std::string(TEACHER_PASSWORD_KEY), hash_password("Secret 1"));
    const std::string verifier = read_startup_settings(db, "Dictees").teacher_password_hash;
    EXPECT_EQ(verifier, hash_password("Secret 1"));
    EXPECT_TRUE(teacher_password_matches("Secret 1", verifier));
    EXPECT_FALSE(teacher_password_matches("Dictees", verifier));

    const std::optional<std::string> upgraded = upgrade_teacher_password(db, "Secret 1", verifier);
    ASSERT_TRUE(upgraded.has_value());
    EXPECT_TRUE(teacher_password_matches("Secret 1", *upgraded));
    EXPECT_EQ(stored(TEACHER_PASSWORD_ARGON2_KEY), upgraded);
    EXPECT_EQ(stored(TEACHER_PASSWORD_KEY), std::nullopt);
    EXPECT_EQ(upgrade_teacher_password(db, "Secret 1", *upgraded), std::nullopt) << "already in the new form";
}

TEST_F(TeacherPasswordTest, InitialPasswordIsNeverStoredAndAnEmptyOneLetsNobodyIn) {
    const std::string initial = read_startup_settings(db, "Dictees").teacher_password_hash;
    EXPECT_TRUE(teacher_password_matches("Dictees", initial));
    EXPECT_EQ(upgrade_teacher_password(db, "Dictees", initial), std::nullopt);
    EXPECT_EQ(stored(TEACHER_PASSWORD_ARGON2_KEY), std::nullopt);
    EXPECT_EQ(stored(TEACHER_PASSWORD_KEY), std::nullopt);
    EXPECT_FALSE(teacher_password_matches("", ""));
    EXPECT_FALSE(teacher_password_matches("Dictees", ""));

    store_teacher_password(db, "nouveau");
    forget_teacher_password(db);
    EXPECT_EQ(read_startup_settings(db, "Dictees").teacher_password_hash, initial);
}

} // namespace
} // namespace velora
