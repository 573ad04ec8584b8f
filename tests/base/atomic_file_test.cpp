/*
 * Checks that replacing a file is all or nothing: new bytes go to a temporary file, and the target
 * changes only at commit. The tests use both write_file_atomically, which does everything in one
 * call, and an AtomicFile object, which is filled first and then committed or dropped. They read
 * the target back, and names_in shows whether a temporary name stayed in the folder.
 */
#include "base/atomic_file.h"

#include "support/file_size_limit.h"
#include "support/temp_dir.h"
#include "support/tree_snapshot.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

namespace fs = std::filesystem;

// Sorted because directory_iterator gives no fixed order. Comparing the whole list makes one extra
// name, such as a forgotten temporary file, fail the test.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AtomicFileTest, ReplacesTheTargetWholeAndLeavesNoTemporaryFile) {
    test::TempDir dir;
    const fs::path target = dir / "été.txt";
    write_file_atomically(target, "premier");
    test::write_file(target, "ancien");
    // The mode is set on the existing target, so the second write has to carry it over to the file
    // that takes its place.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    write_file_atomically(target, "nouveau");
    EXPECT_EQ(test::read_file(target), "nouveau");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"été.txt"});
}

TEST(AtomicFileTest, AFileDroppedBeforeCommitChangesNothing) {
    test::TempDir dir;
    const fs::path target = dir / "a.zip";
    test::write_file(target, "garde");
    test::write_file(dir / "a.zip.part", "reste d'une panne");
    {
        AtomicFile file(target, dir / "a.zip.part"); // a fixed name replaces the leftover
        // No commit follows, so the end of this block destroys the object while its content is
        // still pending: the temporary file must go and the target must keep its bytes.
        file.write("moitié");
    }
    EXPECT_EQ(test::read_file(target), "garde");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"a.zip"});
}

// A pupil can put a link under the fixed temporary name (the audio cache's ".tmp", a download's
// ".part"): it is removed as a link, never written through, and the file is made in its place.
TEST(AtomicFileTest, ALinkAtTheFixedTemporaryNameIsNeverWrittenThrough) {
    test::TempDir dir;
    const fs::path school = dir / "school";
    test::make_school_files(school);
    const test::TreeSnapshot before = test::snapshot_tree(school);
    const fs::path root = dir / "root";
    fs::create_directories(root);
    fs::create_symlink(school / "notes.csv", root / "VL_Cours.zip.part");
    // The target's name is a link as well. The commit has to replace the link itself, since
    // following it would overwrite secret.txt, which the final snapshot comparison would show.
    fs::create_symlink(school / "secret.txt", root / "VL_Cours.zip");
    {
        AtomicFile file(root / "VL_Cours.zip", root / "VL_Cours.zip.part");
        file.write("archive");
        file.commit();
    }
    EXPECT_EQ(test::read_file(root / "VL_Cours.zip"), "archive");
    EXPECT_FALSE(fs::is_symlink(root / "VL_Cours.zip"));
    EXPECT_EQ(names_in(root), std::vector<std::string>{"VL_Cours.zip"});
    EXPECT_EQ(test::snapshot_tree(school), before);
}

TEST(AtomicFileTest, AFileFilledByAnotherWriterIsCommittedToo) {
    test::TempDir dir;
    AtomicFile file(dir / "phrase_00.mp3", dir / "phrase_00.mp3.tmp");
    // The bytes arrive through the path and not through write(), so commit has to publish whatever
    // the temporary file holds.
    test::write_file(file.temporary_path(), "mp3");
    file.commit();
    EXPECT_EQ(test::read_file(dir / "phrase_00.mp3"), "mp3");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"phrase_00.mp3"});
}

TEST(AtomicFileTest, AFullDiskKeepsThePreviousContent) {
    test::TempDir dir;
    const fs::path target = dir / "export.csv";
    test::write_file(target, "précédent");
    {
        // Stands in for a full disk: 64 * 1024 = 65536 bytes are written against a limit of 4096,
        // so the write cannot complete.
        test::FileSizeLimit limit(4096);
        try {
            write_file_atomically(target, std::string(64 * 1024, 'x'));
            FAIL() << "the write should have failed";
        } catch (const AtomicFileError& e) {
            EXPECT_NE(std::string(e.what()).find("Écriture impossible"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(test::read_file(target), "précédent");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"export.csv"});
}

TEST(AtomicFileTest, AMissingFolderIsAFrenchError) {
    test::TempDir dir;
    try {
        write_file_atomically(dir / "absent" / "f.txt", "x");
        FAIL() << "the write should have failed";
    } catch (const AtomicFileError& e) {
        EXPECT_NE(std::string(e.what()).find("Impossible de créer le fichier"), std::string::npos) << e.what();
    }
    // The parent folder is a precondition: a failed write must not create it.
    EXPECT_FALSE(fs::exists(dir / "absent"));
}

} // namespace
} // namespace velora
