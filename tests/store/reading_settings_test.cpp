#include "store/database.h"
#include "store/reading_settings.h"
#include "store/settings_store.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

TEST(SettingsTableTest, EveryRowReadsBackWhatItStored) {
    test::TempDir dir;
    const std::filesystem::path db = dir / "Velora_Q.db";
    init_db(db);
    const ReadingSettings changed{20, 1, "fr-be", false, MarkingScheme::demi_fautes, false};
    for (const SettingRow& row : reading_setting_table()) {
        store_reading_setting(db, row.setting, changed);
    }
    EXPECT_EQ(read_reading_settings(db), changed);
    EXPECT_EQ(get_setting(db, "pause"), "20");
    EXPECT_EQ(get_setting(db, "slow"), "0");
    EXPECT_EQ(get_setting(db, "bareme"), "demi-fautes");
    EXPECT_EQ(get_setting(db, "reecoute"), "interdite");
}

TEST(SettingsTableTest, TextsThatDoNotReadChangeNothing) {
    const ReadingSettings current{7, 2, "fr", true};
    EXPECT_EQ(with_setting_text(current, ReadingSetting::pause, "douze"), std::nullopt);
    EXPECT_EQ(with_setting_text(current, ReadingSetting::reps, "2.5"), std::nullopt);
    EXPECT_EQ(with_setting_text(current, ReadingSetting::pause, "+5")->pause_seconds, 5);
    EXPECT_EQ(with_setting_text(current, ReadingSetting::lang, "fr-ca")->lang_code, "fr-ca");
    EXPECT_FALSE(with_setting_text(current, ReadingSetting::slow, "oui")->slow);
    EXPECT_EQ(with_setting_text(current, ReadingSetting::bareme, "Demi-fautes"), std::nullopt);
    EXPECT_EQ(with_setting_text(current, ReadingSetting::bareme, "demi-fautes")->bareme, MarkingScheme::demi_fautes);
    EXPECT_EQ(with_setting_text(current, ReadingSetting::reecoute, "non"), std::nullopt);
    EXPECT_FALSE(with_setting_text(current, ReadingSetting::reecoute, "interdite")->review_allowed);
    EXPECT_TRUE(with_setting_text(current, ReadingSetting::reecoute, "autorisee")->review_allowed);
    // The defaults are the program's constants.
    EXPECT_EQ(ReadingSettings{}, (ReadingSettings{DEFAULT_PAUSE, READ_REPETITIONS, std::string(DEFAULT_LANG),
                                                  DEFAULT_SLOW, DEFAULT_MARKING_SCHEME, true}));
}

TEST(SettingsTableTest, TeacherLockDelayReadsOnlyWholeMinutesFromOneToSixty) {
    EXPECT_EQ(parse_teacher_lock_minutes("1"), 1);
    EXPECT_EQ(parse_teacher_lock_minutes("60"), 60);
    for (const char* text : {"0", "61", "-5", "10.5", "dix", ""}) {
        EXPECT_EQ(parse_teacher_lock_minutes(text), std::nullopt) << text;
    }
    test::TempDir dir;
    const std::filesystem::path db = dir / "Velora_Q.db";
    init_db(db);
    EXPECT_EQ(read_teacher_lock_minutes(db), TEACHER_LOCK_DEFAULT_MINUTES);
    store_teacher_lock_minutes(db, 25);
    EXPECT_EQ(read_teacher_lock_minutes(db), 25);
    EXPECT_EQ(get_setting(db, std::string(TEACHER_LOCK_KEY)), "25");
    // Out of range is brought within it; a hand-edited text that does not read gives the default.
    store_teacher_lock_minutes(db, 500);
    EXPECT_EQ(read_teacher_lock_minutes(db), 60);
    set_setting(db, std::string(TEACHER_LOCK_KEY), "jamais");
    EXPECT_EQ(read_teacher_lock_minutes(db), TEACHER_LOCK_DEFAULT_MINUTES);
}

} // namespace
} // namespace velora
