/*
 * Checks the lock file that keeps a second copy of the program out of the same root. Links and
 * pipes standing at the lock's name are refused, a plain file left behind is taken over, and a
 * held lock turns the next caller away. Each attempt answers with an outcome, a message and a lock
 * object. The refusal cases compare a snapshot of nearby school files after the refusal, and again
 * after a normal acquire and release.
 */
#include "base/single_instance_lock.h"

#include "support/temp_dir.h"
#include "support/tree_snapshot.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velora;
using namespace velora::test;
namespace fs = std::filesystem;

// Pupils can put anything under the lock's name. None of it is written, each refusal says why in
// French, and once it is gone the program starts as always.
TEST(InstanceLock, NeverWritesThroughWhatStandsAtItsName) {
    struct Case {
        const char* what;
        std::function<bool(const fs::path& lock, const fs::path& school)> make; // false: not on this system
        // The part of the message that is particular to this cause. The advice starting with
        // "Supprime" is expected in every refusal and is checked in the loop.
        const char* said;
    };
    const Case cases[] = {
        {"a link to a school file",
         [](const fs::path& lock, const fs::path& school) {
             fs::create_symlink(school / "notes.csv", lock);
             return true;
         },
         "est un lien"},
        {"a link to a file not made yet",
         [](const fs::path& lock, const fs::path& school) {
             // The target does not exist, so opening the lock through the link would create it
             // among the school files.
             fs::create_symlink(school / "nouveau.txt", lock);
             return true;
         },
         "est un lien"},
        {"a link to a folder (a junction on Windows)",
         [](const fs::path& lock, const fs::path& school) {
             fs::create_directory_symlink(school / "bulletins", lock);
             return true;
         },
         "est un lien"},
        {"a hard link to a school file",
         [](const fs::path& lock, const fs::path& school) {
             // A hard link has the type of an ordinary file, so a test for symbolic links or file
             // type alone would let it through.
             fs::create_hard_link(school / "secret.txt", lock);
             return true;
         },
         "lien physique"},
        {"a named pipe", [](const fs::path& lock, const fs::path&) { return make_fifo(lock); },
         "n'est pas un fichier ordinaire"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir tmp;
        const fs::path school = tmp / "school";
        make_school_files(school);
        // The lock lives beside the school folder, not in it, so making and removing it leaves the
        // snapshot alone.
        const fs::path lock = tmp / "root" / "VLrun.lock";
        fs::create_directories(lock.parent_path());
        if (!c.make(lock, school)) {
            continue;
        }
        // Taken after make, so that only what the lock code does can cause a difference.
        const TreeSnapshot before = snapshot_tree(school);

        LockAcquisition refused = acquire_instance_lock(lock);
        EXPECT_EQ(refused.outcome, LockAcquisition::Outcome::failed);
        EXPECT_FALSE(refused.lock.held());
        EXPECT_NE(refused.message.find(c.said), std::string::npos) << refused.message;
        EXPECT_NE(refused.message.find("Supprime"), std::string::npos) << refused.message;
        EXPECT_EQ(snapshot_tree(school), before);

        // This removes the name and not what a link points to, so the school files are still there
        // for the last comparison.
        fs::remove(lock);
        LockAcquisition taken = acquire_instance_lock(lock);
        ASSERT_EQ(taken.outcome, LockAcquisition::Outcome::acquired) << taken.message;
        EXPECT_EQ(read_file(lock).rfind("PID: ", 0), 0U);
        taken.lock.release();
        EXPECT_FALSE(fs::exists(lock));
        EXPECT_EQ(snapshot_tree(school), before);
    }
}

TEST(InstanceLock, StaleLockFileIsTakenOverAndAHeldOneRefusesASecondCopy) {
    const TempDir tmp;
    const fs::path lock = tmp / "VLrun.lock";
    // On Linux process 1 is running, so a takeover here shows that the number written in the file
    // does not decide.
    write_file(lock, "PID: 1");
    LockAcquisition first = acquire_instance_lock(lock);
    ASSERT_EQ(first.outcome, LockAcquisition::Outcome::acquired) << first.message;
    EXPECT_TRUE(first.took_over_stale);
    // The second attempt comes from the same process, so the lock has to conflict there too, not
    // only between processes.
    EXPECT_EQ(acquire_instance_lock(lock).outcome, LockAcquisition::Outcome::already_running);
    first.lock.release();
}
