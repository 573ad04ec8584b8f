/*
 * Checks how file names lose their extension and how an extension is recognised. Two strippers are
 * compared: one cuts at the last dot, the other removes only the extension it is given.
 */
#include "base/file_names.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

TEST(FileNamesTest, StripLastExtensionKeepsLeadingDots) {
    EXPECT_EQ(strip_last_extension("conte.court.txt"), "conte.court");
    // A dot with nothing but dots before it starts no extension, so these two names stay whole.
    EXPECT_EQ(strip_last_extension(".txt"), ".txt");
    EXPECT_EQ(strip_last_extension("..txt"), "..txt");
    EXPECT_EQ(strip_last_extension("global_end"), "global_end");
    EXPECT_EQ(strip_last_extension("a."), "a");
}

TEST(FileNamesTest, ExtensionsInEitherLetterCase) {
    const struct {
        const char* name;
        const char* extension;
        LetterCase letter_case;
        bool has;
    } cases[] = {
        {"Dictée 1.txt", ".txt", LetterCase::exact, true},
        {"notes.TXT", ".txt", LetterCase::exact, false},
        {"notes.TXT", ".txt", LetterCase::any, true},
        {".txt", ".txt", LetterCase::exact, true},
        {"txt", ".txt", LetterCase::exact, false},
        {"Cours.Pdf", ".pdf", LetterCase::any, true},
        {"archive.zip.part", ".zip", LetterCase::any, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(has_extension(c.name, c.extension, c.letter_case), c.has) << c.name;
    }
    EXPECT_EQ(strip_extension("conte.court.txt", ".txt"), "conte.court");
    // Unlike strip_last_extension, which keeps ".txt", this one may leave an empty name.
    EXPECT_EQ(strip_extension(".txt", ".txt"), "");
    // The given extension has to match in letter case too.
    EXPECT_EQ(strip_extension("notes.TXT", ".txt"), "notes.TXT");
}

} // namespace
} // namespace velora
