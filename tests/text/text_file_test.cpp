/*
 * Writes exact bytes to a temporary file and reads them back through read_utf8_text_file, which
 * normalises line ends, and read_dictation_file, which also trims both ends. Failures must arrive
 * as TextFileError, with a message that names the cause. The fixture gives each test its own
 * folder and a path with accents, so non-ASCII names are exercised too.
 */
#include "text/text_file.h"

#include "base/paths.h"
#include "dictation/catalogue.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace velora {
namespace {

class TextFileTest : public ::testing::Test {
protected:
    // Must stay declared before file, whose initializer uses it: members are initialised in
    // declaration order.
    test::TempDir dir;
    // From UTF-8: a narrow literal would be read in the ANSI code page on Windows.
    std::filesystem::path file = dir / path_from_utf8("conte d’été.txt");
};

TEST_F(TextFileTest, LineEndsBecomeLineFeedsAndTheByteOrderMarkStays) {
    // Mixes CRLF, lone CR and LF. A CRLF pair counts once, so "\n\r\n" becomes two line feeds, not
    // three.
    test::write_file(file, "\xEF\xBB\xBFTitre\r\nUn.\rDeux.\n\r\nTrois\r");
    EXPECT_EQ(read_utf8_text_file(file), "\uFEFFTitre\nUn.\nDeux.\n\nTrois\n");
    EXPECT_EQ(read_dictation_file(file), "\uFEFFTitre\nUn.\nDeux.\n\nTrois");
}

TEST_F(TextFileTest, DictationIsTrimmedWithTheWholeSet) {
    test::write_file(file, "\n\u00A0  Le chat dort.\u202F\n\n");
    EXPECT_EQ(read_dictation_file(file), "Le chat dort.");
    test::write_file(file, "");
    EXPECT_EQ(read_dictation_file(file), "");
}

TEST_F(TextFileTest, InvalidUtf8NamesTheByteAndItsOffset) {
    // 0xE2 opens a three-byte sequence, but "t" cannot continue it. The offset counts bytes from
    // zero: "Le ch" fills 0 to 4, hence position 5.
    test::write_file(file, "Le ch\xE2teau\r\n");
    try {
        read_utf8_text_file(file);
        FAIL() << "no error";
    } catch (const TextFileError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("conte d’été.txt"), std::string::npos) << message;
        EXPECT_NE(message.find("UTF-8"), std::string::npos) << message;
        EXPECT_NE(message.find("0xE2"), std::string::npos) << message;
        EXPECT_NE(message.find("position 5"), std::string::npos) << message;
    }
}

TEST_F(TextFileTest, MissingFileAndFolderAreReportedInFrench) {
    // The inner catch checks the message, then rethrows so that EXPECT_THROW still sees the
    // exception and checks its type.
    EXPECT_THROW(
        {
            try {
                read_dictation_file(dir / "absente.txt");
            } catch (const TextFileError& e) {
                EXPECT_NE(std::string(e.what()).find("introuvable"), std::string::npos) << e.what();
                throw;
            }
        },
        TextFileError);
    std::filesystem::create_directory(dir / "dossier.txt");
    EXPECT_THROW(
        {
            try {
                read_dictation_file(dir / "dossier.txt");
            } catch (const TextFileError& e) {
                EXPECT_NE(std::string(e.what()).find("dossier"), std::string::npos) << e.what();
                throw;
            }
        },
        TextFileError);
}

TEST_F(TextFileTest, UnreadableFileIsReported) {
    test::write_file(file, "Bonjour.");
    std::filesystem::permissions(file, std::filesystem::perms::none);
    // Removing permissions does not stop every account, root for example, so a trial open decides
    // whether the test can mean anything.
    if (std::ifstream(file).good()) {
        GTEST_SKIP() << "running with rights that ignore file permissions";
    }
    try {
        read_utf8_text_file(file);
        FAIL() << "no error";
    } catch (const TextFileError& e) {
        EXPECT_NE(std::string(e.what()).find("accès refusé"), std::string::npos) << e.what();
    }
}

} // namespace
} // namespace velora
