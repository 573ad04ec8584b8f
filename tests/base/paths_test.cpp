/*
 * Checks how the program picks the folder its data lives in, how it judges whether a folder can be
 * written, where it finds its resources, and how a root shared by a group stays writable for that
 * group. The choice of the root is tested as a pure rule: each case adjusts a full set of
 * candidates, and a lookup in a set of paths takes the place of the disk, so none of the folders
 * named there has to exist. The other file tests work in real temporary folders, because their
 * answers depend on modes and on the process's umask.
 */
#include "base/paths.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <set>

#include <sys/stat.h>
#include <unistd.h>

namespace velora {
namespace {

namespace fs = std::filesystem;

// A machine as the rule sees it: every candidate set, and the folders this account may write.
DataRootCandidates every_candidate() {
    DataRootCandidates c;
    c.command_line = "/home/prof/essai";
    c.environment = "/srv/velora-env";
    // The same path as machine_folder. A case that expects this folder can tell the two sources
    // apart only by whether it clears configured.
    c.configured = "/var/lib/velora-zivov";
    c.program_folder = "/opt/velora";
    c.program_folder_has_config = true;
    c.machine_folder = "/var/lib/velora-zivov";
    c.user_folder = "/home/eleve/.local/share/velora-zivov";
    return c;
}

// The order is command line, environment, configured folder, program folder with its
// configuration, machine folder, user folder. The first is taken without asking whether it is
// writable. A named folder that is refused ends up in the notice: with only /var/lib/velora-zivov
// writable, /srv/velora-env is refused, data_root wins, and the notice names /srv/velora-env.
TEST(DataRootTest, FirstCandidateThatAppliesWinsAndTheNoticeSaysWhyWhenANamedFolderIsPassedOver) {
    struct Case {
        const char* name;
        void (*adjust)(DataRootCandidates&);
        std::set<fs::path> writable;
        fs::path root;
        const char* notice; // empty: none
    } cases[] = {
        {"--root first, even where nothing is writable", [](DataRootCandidates&) {}, {}, "/home/prof/essai", ""},
        {"VELORA_ROOT",
         [](DataRootCandidates& c) { c.command_line.clear(); },
         {"/srv/velora-env", "/opt/velora"},
         "/srv/velora-env",
         ""},
        {"data_root",
         [](DataRootCandidates& c) {
             // An empty path means the candidate was not given, so the rule moves past it without
             // a notice.
             c.command_line.clear();
             c.environment.clear();
         },
         {"/var/lib/velora-zivov", "/opt/velora"},
         "/var/lib/velora-zivov",
         ""},
        {"portable program folder",
         [](DataRootCandidates& c) {
             // Both /opt/velora and /var/lib/velora-zivov are writable in this case, so it fixes
             // that the program folder comes before the machine folder.
             c.command_line.clear();
             c.environment.clear();
             c.configured.clear();
         },
         {"/opt/velora", "/var/lib/velora-zivov"},
         "/opt/velora",
         ""},
        {"program folder without velora.toml is no portable copy",
         [](DataRootCandidates& c) {
             c.command_line.clear();
             c.environment.clear();
             c.configured.clear();
             // /opt/velora stays writable and is still skipped: write access alone does not make
             // it a data root.
             c.program_folder_has_config = false;
         },
         {"/opt/velora", "/var/lib/velora-zivov"},
         "/var/lib/velora-zivov",
         ""},
        {"read-only program folder, shared folder writable",
         [](DataRootCandidates& c) {
             c.command_line.clear();
             c.environment.clear();
             // With configured cleared, the expected path can come only from machine_folder. The
             // program folder is passed over silently, since it was not a folder someone had
             // named.
             c.configured.clear();
         },
         {"/var/lib/velora-zivov"},
         "/var/lib/velora-zivov",
         ""},
        {"nothing shared is writable: the account's own folder, named",
         [](DataRootCandidates& c) {
             c.command_line.clear();
             c.environment.clear();
             // No named folder was refused here, so the notice gives the place and no reason.
             // Falling back to the account's own folder is announced even so.
             c.configured.clear();
         },
         {"/home/eleve/.local/share/velora-zivov"},
         "/home/eleve/.local/share/velora-zivov",
         "Vos données sont dans « /home/eleve/.local/share/velora-zivov »."},
        {"data_root not writable (the package's, pupil outside the group)",
         [](DataRootCandidates& c) {
             c.command_line.clear();
             // configured stays set and equals machine_folder, so the same path is refused in both
             // roles yet appears once in the notice.
             c.environment.clear();
         },
         {"/home/eleve/.local/share/velora-zivov"},
         "/home/eleve/.local/share/velora-zivov",
         "Vos données sont dans « /home/eleve/.local/share/velora-zivov » : le dossier commun "
         "« /var/lib/velora-zivov » n'est pas accessible en écriture."},
        {"VELORA_ROOT not writable falls through to data_root, and says so",
         [](DataRootCandidates& c) { c.command_line.clear(); },
         {"/var/lib/velora-zivov"},
         "/var/lib/velora-zivov",
         "Vos données sont dans « /var/lib/velora-zivov » : le dossier commun « /srv/velora-env » n'est pas "
         "accessible en écriture."},
        {"neither named folder writable: both named, the portable copy used",
         [](DataRootCandidates& c) { c.command_line.clear(); },
         {"/opt/velora"},
         "/opt/velora",
         "Vos données sont dans « /opt/velora » : les dossiers communs « /srv/velora-env », "
         "« /var/lib/velora-zivov » ne sont pas accessibles en écriture."},
        {"VELORA_ROOT equal to data_root is named once",
         [](DataRootCandidates& c) {
             c.command_line.clear();
             // Two refused candidates now hold one path. The expected text is the singular form
             // with that path once, unlike the case before, where two different folders give the
             // plural.
             c.environment = c.configured;
             // This rules out the program folder too. The writable set is empty, and the user
             // folder is still returned: it is the last resort and does not depend on the answer
             // about write access.
             c.program_folder_has_config = false;
         },
         {},
         "/home/eleve/.local/share/velora-zivov",
         "Vos données sont dans « /home/eleve/.local/share/velora-zivov » : le dossier commun "
         "« /var/lib/velora-zivov » n'est pas accessible en écriture."},
    };
    for (const Case& c : cases) {
        DataRootCandidates candidates = every_candidate();
        // adjust changes the set in place, which is why each round starts from a new one.
        c.adjust(candidates);
        const DataRootChoice choice =
            choose_data_root(candidates, [&](const fs::path& folder) { return c.writable.contains(folder); });
        EXPECT_EQ(choice.root, c.root) << c.name;
        EXPECT_EQ(choice.notice, c.notice) << c.name;
    }
}

// The two arguments are the values of XDG_DATA_HOME and HOME, with null for unset. Passing them in
// keeps the test from changing the environment of the whole process.
TEST(DataRootTest, UserFolderFollowsXdgThenHome) {
    EXPECT_EQ(user_data_folder("/data/eleve", "/home/eleve"), fs::path("/data/eleve/velora-zivov"));
    // A relative XDG_DATA_HOME is invalid by the XDG rule and ignored.
    EXPECT_EQ(user_data_folder("relative", "/home/eleve"), fs::path("/home/eleve/.local/share/velora-zivov"));
    EXPECT_EQ(user_data_folder(nullptr, "/home/eleve"), fs::path("/home/eleve/.local/share/velora-zivov"));
    // Without HOME, the account's home folder from the password database.
    EXPECT_TRUE(user_data_folder(nullptr, nullptr).is_absolute());
    EXPECT_EQ(machine_data_folder(), fs::path("/var/lib/velora-zivov"));
}

// A folder that does not exist yet is judged by the closest parent that does: for not/made/yet
// that is the temporary folder itself, so the answer is yes.
TEST(DataRootTest, WritableFolderIsJudgedByItsNearestExistingPart) {
    test::TempDir dir;
    EXPECT_TRUE(can_write_folder(dir.path()));
    EXPECT_TRUE(can_write_folder(dir / "not" / "made" / "yet"));
    test::write_file(dir / "a_file", "x");
    // The closest existing part is a plain file, and nothing can be made below a file. That holds
    // for root too, so this check can stand before the skip.
    EXPECT_FALSE(can_write_folder(dir / "a_file" / "below"));
    // Root is not bound by the mode bits, so the checks below would fail under that account.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root may write into any folder";
    }
    fs::create_directory(dir / "read_only");
    // Read and execute without write: the folder can be listed and entered, but takes no new
    // entry.
    fs::permissions(dir / "read_only", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(can_write_folder(dir / "read_only"));
    EXPECT_FALSE(can_write_folder(dir / "read_only" / "velora-zivov"));
    fs::permissions(dir / "read_only", fs::perms::owner_all);
}

// Two layouts, each in its own subtree so that one cannot answer for the other. From usr/bin the
// file is found in the neighbouring usr/share/velora-zivov; from a portable folder it is found in
// resources below it.
TEST(DataRootTest, ResourcesBesideTheProgramOrInThePackagesShareFolder) {
    test::TempDir dir;
    test::write_file(dir / "usr" / "share" / "velora-zivov" / "Velora_Zivov.ico", "ico");
    fs::create_directories(dir / "usr" / "bin");
    EXPECT_EQ(resource_path(dir / "usr" / "bin", "Velora_Zivov.ico"),
              dir / "usr" / "share" / "velora-zivov" / "Velora_Zivov.ico");
    test::write_file(dir / "portable" / "resources" / "Velora_Zivov.ico", "ico");
    EXPECT_EQ(resource_path(dir / "portable", "Velora_Zivov.ico"), dir / "portable" / "resources" / "Velora_Zivov.ico");
}

TEST(DataRootTest, FilesMadeInAGroupSharedRootAreWritableByTheGroup) {
    // The mask belongs to the whole process. It is set to a known value here, and the old one is
    // kept to be put back at the end.
    const mode_t before = ::umask(022);
    test::TempDir dir;
    fs::create_directory(dir / "own");
    share_new_files_with_group(dir / "own");
    // umask cannot be read without being set, so this call both returns the mask in force and sets
    // 022 again for the next part.
    EXPECT_EQ(::umask(022), 022u) << "a folder of one account changes nothing";

    fs::create_directory(dir / "shared");
    // The set-gid bit is what separates this folder from the first one. It is added to the
    // existing bits, since replacing them would take away the owner's access.
    fs::permissions(dir / "shared", fs::perms::set_gid, fs::perm_options::add);
    share_new_files_with_group(dir / "shared");
    EXPECT_FALSE(fs::exists(dir / "own" / "Velora_Q.db"));
    // SQLite would make the database 0644 whatever the mask: it is made beforehand.
    ASSERT_TRUE(fs::exists(dir / "shared" / "Velora_Q.db"));
    EXPECT_NE(fs::status(dir / "shared" / "Velora_Q.db").permissions() & fs::perms::group_write, fs::perms::none);
    // Under mask 022 a new file would get 0644 and a new folder 0755, both without group write.
    // The checks below pass only if the call above changed what new files get.
    test::write_file(dir / "shared" / "VL_CacheAudio" / "son.mp3", "");
    EXPECT_NE(fs::status(dir / "shared" / "VL_CacheAudio").permissions() & fs::perms::group_write, fs::perms::none);
    EXPECT_NE(fs::status(dir / "shared" / "VL_CacheAudio" / "son.mp3").permissions() & fs::perms::group_write,
              fs::perms::none);
    ::umask(before);
}

} // namespace
} // namespace velora
