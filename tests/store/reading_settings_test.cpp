/*
 * Checks how the reading settings go to and from their texts in the settings table, with a fresh
 * temporary database for each test that needs one. Settings are stored row by row and read back
 * whole, single texts are applied to a settings value, and hand-written rows go through the
 * checked readers. A text that doesn't read is refused when applied, while the same text found in
 * the database gives way to the default and is listed as a reset. The teacher lock delay has its
 * own parse, store and read functions.
 */
#include "store/database.h"
#include "store/reading_settings.h"
#include "store/settings_store.h"
#include "support/temp_dir.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

namespace velora {
namespace {

TEST(SettingsTableTest, EveryRowReadsBackWhatItStored) {
    test::TempDir dir;
    const std::filesystem::path db = dir / "Velora_Q.db";
    init_db(db);
    // Pause and repetitions differ from their defaults of 12 and 3, so a row that stored nothing
    // would show in the comparison.
    const ReadingSettings changed{20, 1, "fr-be", false, MarkingScheme::demi_fautes, false, true};
    // Each call stores one setting out of the whole value. Going through the table means a setting
    // added to it is stored here too.
    for (const SettingRow& row : reading_setting_table()) {
        store_reading_setting(db, row.setting, changed);
    }
    EXPECT_EQ(read_reading_settings(db), changed);
    // The stored texts are pinned as well: if writer and reader changed together, the comparison
    // above would still pass, but databases already written would no longer read the same.
    EXPECT_EQ(get_setting(db, "pause"), "20");
    EXPECT_EQ(get_setting(db, "slow"), "0");
    EXPECT_EQ(get_setting(db, "bareme"), "demi-fautes");
    EXPECT_EQ(get_setting(db, "reecoute"), "interdite");
    EXPECT_EQ(get_setting(db, "groupes"), "1");
}

TEST(SettingsTableTest, TextsThatDoNotReadChangeNothing) {
    const ReadingSettings current{7, 2, "fr", true};
    // nullopt means the text was refused, so the caller keeps its current settings. "2.5" is
    // refused too, not cut down to 2.
    EXPECT_EQ(with_setting_text(current, ReadingSetting::pause, "douze"), std::nullopt);
    EXPECT_EQ(with_setting_text(current, ReadingSetting::reps, "2.5"), std::nullopt);
    EXPECT_EQ(with_setting_text(current, ReadingSetting::pause, "+5")->pause_seconds, 5);
    EXPECT_EQ(with_setting_text(current, ReadingSetting::lang, "fr-ca")->lang_code, "fr-ca");
    // Unlike the other settings here, an unknown word isn't refused for slow: "oui" reads as
    // false. The current value is true, so the change shows.
    EXPECT_FALSE(with_setting_text(current, ReadingSetting::slow, "oui")->slow);
    // Scheme names are compared with their case: the capital D alone makes this one unreadable.
    EXPECT_EQ(with_setting_text(current, ReadingSetting::marking_scheme, "Demi-fautes"), std::nullopt);
    EXPECT_EQ(with_setting_text(current, ReadingSetting::marking_scheme, "demi-fautes")->marking_scheme,
              MarkingScheme::demi_fautes);
    EXPECT_EQ(with_setting_text(current, ReadingSetting::review_allowed, "non"), std::nullopt);
    EXPECT_FALSE(with_setting_text(current, ReadingSetting::review_allowed, "interdite")->review_allowed);
    EXPECT_TRUE(with_setting_text(current, ReadingSetting::review_allowed, "autorisee")->review_allowed);
    // The defaults are the program's constants.
    EXPECT_EQ(ReadingSettings{}, (ReadingSettings{DEFAULT_PAUSE, READ_REPETITIONS, std::string(DEFAULT_LANG),
                                                  DEFAULT_SLOW, DEFAULT_MARKING_SCHEME, true}));
}

// A settings table edited by hand: a value out of its range or unreadable is taken as the
// default, and the reading says which setting was reset; the values at the bounds are kept.
TEST(SettingsTableTest, StoredValuesOutOfTheirRangeAreResetToTheirDefaultAndListed) {
    test::TempDir dir;
    const std::filesystem::path db = dir / "Velora_Q.db";
    init_db(db);
    struct Case {
        const char* key;
        std::string stored;
        SettingText why; // read: kept
    };
    // Letters only, so that the length of 36 is what makes it unreadable.
    const std::string long_lang(36, 'a');
    // The cases sit on both sides of each bound: 1 to 10 for reps, 0 to 60 for pause. 2000000000
    // still fits an int, so it reads and is out of range, while twenty nines overflow even 64 bits
    // and count as unreadable. Kept values must differ from the defaults, since the loop checks
    // that they show.
    const Case cases[] = {
        {"reps", "-3", SettingText::out_of_range},
        {"reps", "0", SettingText::out_of_range},
        {"reps", "11", SettingText::out_of_range},
        {"reps", "2000000000", SettingText::out_of_range},
        {"reps", "99999999999999999999", SettingText::unreadable},
        {"reps", "1", SettingText::read},
        {"reps", "10", SettingText::read},
        {"pause", "2000000000", SettingText::out_of_range},
        {"pause", "-1", SettingText::out_of_range},
        {"pause", "61", SettingText::out_of_range},
        {"pause", "0", SettingText::read},
        {"pause", "60", SettingText::read},
        {"pause", "douze", SettingText::unreadable},
        {"lang", "de", SettingText::read},
        {"lang", "fr-CA", SettingText::read},
        {"lang", "fr;rm -rf", SettingText::unreadable},
        {"lang", "-fr", SettingText::unreadable},
        {"lang", long_lang, SettingText::unreadable},
        {"bareme", "inconnu", SettingText::unreadable},
        {"reecoute", "peut-être", SettingText::unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.stored);
        {
            // Emptying the table leaves one stored row per case, so a reset can only come from
            // that row. The scope closes this connection before the calls below use the file.
            SQLite::Database d = open_database(db);
            d.exec("DELETE FROM settings");
        }
        set_setting(db, c.key, c.stored);
        const CheckedReadingSettings checked = read_checked_reading_settings(db);
        const StartupSettings startup = read_startup_settings(db, "Dictees");
        // Compares only the reading settings held in the startup settings; both readers must agree
        // on values and resets.
        EXPECT_EQ(static_cast<const ReadingSettings&>(startup), checked.settings);
        EXPECT_EQ(startup.setting_resets, checked.resets);
        if (c.why == SettingText::read) {
            EXPECT_TRUE(checked.resets.empty());
            EXPECT_NE(checked.settings, ReadingSettings{});
            continue;
        }
        EXPECT_EQ(checked.settings, ReadingSettings{}) << "the defaults";
        // Stops the test here if the list is empty, as the next lines index its first entry.
        ASSERT_EQ(checked.resets.size(), 1u);
        EXPECT_EQ(setting_row(checked.resets[0].setting).key, c.key);
        EXPECT_EQ(checked.resets[0].stored, c.stored);
        EXPECT_EQ(checked.resets[0].why, c.why);
    }
}

TEST(SettingsTableTest, AResetIsSaidInOneFrenchLinePerSetting) {
    // An out-of-range number is quoted bare, an unreadable text between guillemets.
    EXPECT_EQ(setting_reset_text({ReadingSetting::reps, "2000000000", SettingText::out_of_range}),
              "Réglage « Répétitions » hors limites (2000000000) : valeur par défaut (3) reprise.");
    EXPECT_EQ(setting_reset_text({ReadingSetting::pause, "douze", SettingText::unreadable}),
              "Réglage « Pause » illisible (« douze ») : valeur par défaut (12) reprise.");
    // A long text is cut between two characters.
    const std::string shown =
        setting_reset_text({ReadingSetting::lang, std::string(39, 'a') + "éé", SettingText::unreadable});
    // The letters fill 39 bytes and each é takes two in UTF-8, so a cut after 40 bytes would split
    // the first é. The text must stop before it.
    EXPECT_NE(shown.find(std::string(39, 'a') + "…"), std::string::npos) << shown;
    EXPECT_EQ(setting_resets_text({{ReadingSetting::pause, "61", SettingText::out_of_range},
                                   {ReadingSetting::reps, "0", SettingText::out_of_range}}),
              "Réglage « Pause » hors limites (61) : valeur par défaut (12) reprise. "
              "Réglage « Répétitions » hors limites (0) : valeur par défaut (3) reprise.");
    EXPECT_EQ(setting_resets_text({}), "");
    // What the settings tab would store is in range: nothing out of it is taken from a text either.
    EXPECT_EQ(with_setting_text({}, ReadingSetting::reps, "11"), std::nullopt);
    EXPECT_EQ(with_setting_text({}, ReadingSetting::pause, "61"), std::nullopt);
}

TEST(SettingsTableTest, TeacherLockDelayReadsOnlyWholeMinutesFromOneToSixty) {
    EXPECT_EQ(parse_teacher_lock_minutes("1"), 1);
    EXPECT_EQ(parse_teacher_lock_minutes("60"), 60);
    // "10.5" is refused, not rounded, and so is an empty text.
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
    // Written with set_setting, which goes around the limits that store_teacher_lock_minutes
    // applies.
    set_setting(db, std::string(TEACHER_LOCK_KEY), "jamais");
    EXPECT_EQ(read_teacher_lock_minutes(db), TEACHER_LOCK_DEFAULT_MINUTES);
}

} // namespace
} // namespace velora
