// The pupil's display settings in the settings table.
#include "store/display_settings.h"
#include "store/settings_store.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

TEST(DisplaySettingsTest, StoredSizesAndFontReadBackAndBadValuesGiveTheDefaults) {
    test::TempDir dir;
    const DatabaseFile db(dir / "Velora_Q.db");
    init_db(db);
    // Nothing is stored yet, so these are the defaults: size 20 and the ordinary font.
    EXPECT_EQ(read_display_settings(db), (DisplaySettings{20, false}));

    store_text_size(db, 26);
    store_dyslexia_font(db, true);
    EXPECT_EQ(get_setting(db, "text_size"), "26");
    EXPECT_EQ(get_setting(db, "dyslexia_font"), "1");
    EXPECT_EQ(read_display_settings(db), (DisplaySettings{26, true}));
    store_dyslexia_font(db, false);
    EXPECT_EQ(get_setting(db, "dyslexia_font"), "0");

    struct Case {
        const char* stored;
        int size;
    };
    // Text that is not wholly a number gives the default, so "24pt" is 20 and not 24. A number
    // outside 14 to 32 moves to the nearer end: 8 and -3 give 14, 90 gives 32. An odd size such as
    // 17 is kept, although steps from 20 would not reach it.
    for (const Case& c : {Case{"", 20}, Case{"grand", 20}, Case{"24pt", 20}, Case{"8", 14}, Case{"90", 32},
                          Case{"-3", 14}, Case{"17", 17}}) {
        set_setting(db, "text_size", std::string(c.stored));
        EXPECT_EQ(read_display_settings(db).text_size, c.size) << "[" << c.stored << "]";
    }
}

TEST(DisplaySettingsTest, TheSizeMovesByStepsWithinItsRange) {
    EXPECT_EQ(text_size_after(20, 1), 22);
    EXPECT_EQ(text_size_after(20, -1), 18);
    EXPECT_EQ(text_size_after(32, 1), 32);
    EXPECT_EQ(text_size_after(14, -1), 14);
    // A step is 2, but it stops at the limit: 31 would go to 33 and gives 32.
    EXPECT_EQ(text_size_after(31, 1), 32);
    EXPECT_EQ(text_size_after(15, -1), 14);
}

} // namespace
} // namespace velora
