#include "store/database.h"
#include "store/settings_store.h"
#include "support/temp_dir.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

namespace velora {
namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { init_db(db); }
    test::TempDir dir;
    std::filesystem::path db = dir / "Velora_Q.db";
};

TEST_F(SettingsStoreTest, FreshDatabaseHasBothTablesAndNoSettings) {
    SQLite::Database conn(db.string());
    EXPECT_TRUE(conn.tableExists("settings"));
    EXPECT_TRUE(conn.tableExists("results"));
    EXPECT_EQ(conn.execAndGet("SELECT COUNT(*) FROM settings").getInt(), 0);

    const StartupSettings s = read_startup_settings(db, "Dictees");
    EXPECT_EQ(s.pause_seconds, 12);
    EXPECT_EQ(s.read_repetitions, 3);
    EXPECT_EQ(s.lang_code, "fr");
    EXPECT_TRUE(s.slow);
    EXPECT_EQ(s.teacher_password_hash, hash_password("Dictees"));
    // The initial password's digest lives in memory only.
    EXPECT_EQ(conn.execAndGet("SELECT COUNT(*) FROM settings").getInt(), 0);
}

TEST_F(SettingsStoreTest, ResultsTableHasItsColumnsInOrder) {
    SQLite::Database conn(db.string());
    SQLite::Statement info(conn, "PRAGMA table_info(results)");
    std::vector<std::string> names;
    while (info.executeStep()) {
        names.push_back(info.getColumn(1).getString());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"id",
                                               "student",
                                               "class",
                                               "dictation",
                                               "date",
                                               "score",
                                               "total_words",
                                               "mistakes",
                                               "student_text",
                                               "bareme",
                                               "uid",
                                               "poste",
                                               "reference_text",
                                               "mode",
                                               "voice",
                                               "rules_version",
                                               "attempt",
                                               "first_uid",
                                               "shown_correction",
                                               "word_count"}));
}

TEST_F(SettingsStoreTest, InitDbKeepsExistingRows) {
    set_setting(db, "pause", 5);
    init_db(db);
    EXPECT_EQ(get_setting(db, "pause"), "5");
}

TEST_F(SettingsStoreTest, SetSettingStoresTextAndReplaces) {
    set_setting(db, "pause", 5);
    EXPECT_EQ(get_setting(db, "pause"), "5");
    set_setting(db, "pause", 7);
    SQLite::Database conn(db.string());
    EXPECT_EQ(conn.execAndGet("SELECT COUNT(*) FROM settings WHERE key = 'pause'").getInt(), 1);
    EXPECT_EQ(get_setting(db, "pause"), "7");
    set_setting(db, "lang", std::string("fr-be"));
    EXPECT_EQ(get_setting(db, "lang"), "fr-be");
}

TEST_F(SettingsStoreTest, GetSettingDistinguishesEmptyTextFromMissingRow) {
    EXPECT_EQ(get_setting(db, "lang"), std::nullopt);
    set_setting(db, "lang", std::string());
    EXPECT_EQ(get_setting(db, "lang"), "");
}

TEST_F(SettingsStoreTest, KeysAndValuesAreBoundNotInterpreted) {
    const std::string key = "x'); DROP TABLE settings; --";
    set_setting(db, key, std::string("a'b\"c"));
    EXPECT_EQ(get_setting(db, key), "a'b\"c");
    SQLite::Database conn(db.string());
    EXPECT_TRUE(conn.tableExists("settings"));
}

struct StoredCase {
    const char* name;
    std::vector<std::pair<std::string, std::optional<std::string>>> rows; // nullopt = SQL NULL
    int pause;
    int reps;
    std::string lang;
    bool slow;
};

TEST_F(SettingsStoreTest, StartupSettingsFromStoredTexts) {
    const StoredCase cases[] = {
        {"empty pause gives default", {{"pause", ""}}, 12, 3, "fr", true},
        {"zero pause is kept", {{"pause", "0"}}, 0, 3, "fr", true},
        {"stored values", {{"pause", "3"}, {"reps", "1"}, {"lang", "fr-be"}, {"slow", "0"}}, 3, 1, "fr-be", false},
        {"empty lang gives default, empty slow is false", {{"lang", ""}, {"slow", ""}}, 12, 3, "fr", false},
        {"slow other text is false", {{"slow", "yes"}}, 12, 3, "fr", false},
        {"slow 1 is true", {{"slow", "1"}}, 12, 3, "fr", true},
        {"null slow counts as missing", {{"slow", std::nullopt}}, 12, 3, "fr", true},
        {"null pause counts as empty", {{"pause", std::nullopt}}, 12, 3, "fr", true},
        {"lang outside the table is used", {{"lang", "de"}}, 12, 3, "de", true},
        // Not a decimal integer (written by other means): default, with a diagnostic line.
        {"garbage pause gives default", {{"pause", "douze"}, {"reps", "2.5"}}, 12, 3, "fr", true},
    };
    for (const StoredCase& c : cases) {
        SCOPED_TRACE(c.name);
        {
            SQLite::Database conn(db.string(), SQLite::OPEN_READWRITE);
            conn.exec("DELETE FROM settings");
            for (const auto& [key, value] : c.rows) {
                SQLite::Statement ins(conn, "INSERT INTO settings (key, value) VALUES (?, ?)");
                ins.bind(1, key);
                if (value) {
                    ins.bind(2, *value);
                } else {
                    ins.bind(2);
                }
                ins.exec();
            }
        }
        const StartupSettings s = read_startup_settings(db, "Dictees");
        EXPECT_EQ(s.pause_seconds, c.pause);
        EXPECT_EQ(s.read_repetitions, c.reps);
        EXPECT_EQ(s.lang_code, c.lang);
        EXPECT_EQ(s.slow, c.slow);
    }
}

TEST_F(SettingsStoreTest, StoredPasswordHashIsUsedUnchangedEvenWhenEmpty) {
    set_setting(db, "teacher_password_hash", std::string());
    EXPECT_EQ(read_startup_settings(db, "Dictees").teacher_password_hash, "");
}

TEST(HashPasswordTest, DigestsUtf8Bytes) {
    // "é" is two bytes in UTF-8; the digest is of those bytes.
    EXPECT_EQ(hash_password("Élève été"), "714028c58f1f61728037d2b093a03bc70b5751361913feae87b52ab39a765098");
    EXPECT_EQ(hash_password("Dictees"), "47091218269faa4245516b8fae1a69a20a8c324970bc9424f3ac556c70b3d72a");
    EXPECT_EQ(hash_password(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(DatabaseTest, UnwritableFolderFailsWithTheDatabaseMessage) {
    EXPECT_THROW(init_db(std::filesystem::path("/proc/velora-no-such-dir/Velora_Q.db")), SQLite::Exception);
}

} // namespace
} // namespace velora
