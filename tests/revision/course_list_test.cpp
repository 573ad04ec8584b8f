/*
 * Checks the helpers behind a menu of PDF courses: listing a folder, building the menu entries,
 * choosing the entry selected after a reload, and converting wheel deltas and widths. The listing
 * tests work on real files in a temporary folder, while the others only compare values.
 */
#include "revision/course_list.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace velora;

TEST(CourseList, ListsRegularFilesEndingInPdfInAnyCase) {
    test::TempDir dir;
    // ".pdf" counts although nothing precedes the suffix; path::extension() would return an empty
    // string for it. "pdf" and "ancien_pdf" lack the dot.
    for (const char* name : {"Participe passé.pdf", "HOMOPHONES.PDF", "Accords.Pdf", ".pdf", "notes.txt",
                             "archive.pdf.zip", "pdf", "ancien_pdf"}) {
        test::write_file(dir / name, "x");
    }
    // A folder is left out despite its name, a link to a file is listed under the link's own name,
    // and a dangling link is skipped without an exception.
    std::filesystem::create_directories(dir / "Dossier.pdf");
    std::filesystem::create_symlink(dir / "Accords.Pdf", dir / "lien.pdf");
    std::filesystem::create_symlink(dir / "absent.pdf", dir / "cassé.pdf");

    std::vector<std::string> entries = list_course_entries(dir.path());
    // Directory order is unspecified, so the result is sorted before comparing; byte order puts
    // capitals before small letters.
    std::sort(entries.begin(), entries.end());
    const std::vector<std::string> expected = {".pdf", "Accords.Pdf", "HOMOPHONES.PDF", "Participe passé.pdf",
                                               "lien.pdf"};
    EXPECT_EQ(entries, expected);
}

TEST(CourseList, KeepsTheListingOrder) {
    test::TempDir dir;
    for (const char* name : {"b.pdf", "a.pdf", "c.pdf", "z.pdf", "m.pdf"}) {
        test::write_file(dir / name, "x");
    }
    std::vector<std::string> listed;
    // The expected order is read from the folder itself, as no fixed order can be assumed.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        listed.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(list_course_entries(dir.path()), listed);
}

TEST(CourseList, AFolderThatCannotBeListedThrows) {
    test::TempDir dir;
    EXPECT_THROW(list_course_entries(dir / "absent"), std::filesystem::filesystem_error);
    // An existing path that is not a folder must throw as well, not give an empty list.
    test::write_file(dir / "fichier", "x");
    EXPECT_THROW(list_course_entries(dir / "fichier"), std::filesystem::filesystem_error);
}

TEST(CourseList, ReloadPutsThePlaceholderFirstAndKeepsOrSetsTheChoice) {
    const std::vector<std::string> none = reloaded_menu_entries({});
    EXPECT_EQ(none, std::vector<std::string>{"(Aucun PDF)"});
    const std::vector<std::string> two = reloaded_menu_entries({"b.pdf", "a.pdf"});
    EXPECT_EQ(two, (std::vector<std::string>{"(Aucun PDF)", "b.pdf", "a.pdf"}));

    const struct {
        const std::vector<std::string>* entries;
        const char* current;
        const char* expected;
    } cases[] = {
        {&none, "", "(Aucun PDF)"},           // first reload without course
        {&none, "a.pdf", "(Aucun PDF)"},      // the chosen course has gone with all the others
        {&two, "", "b.pdf"},                  // first courses arrive: the first one is chosen
        {&two, "a.pdf", "a.pdf"},             // still there: kept
        {&two, "(Aucun PDF)", "(Aucun PDF)"}, // the placeholder is an entry too
        {&two, "gone.pdf", "b.pdf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(entry_kept_after_reload(*c.entries, c.current), c.expected) << c.current;
    }
}

TEST(CourseList, WheelDeltasTruncateTowardZero) {
    const struct {
        // A notch of 120 gives one unit with the sign reversed. -359 / 120 is about -2.99,
        // truncated to -2 and so 2 units; rounding down would give 3.
        int delta, units;
    } cases[] = {{120, -1}, {-120, 1}, {60, 0}, {-60, 0}, {-240, 2}, {240, -2}, {119, 0}, {-359, 2}, {0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(wheel_scroll_units(c.delta), c.units) << c.delta;
    }
    // Both samples come out 20 below the width passed in.
    EXPECT_EQ(pdf_display_width(1020), 1000);
    EXPECT_EQ(pdf_display_width(20), 0);
}
