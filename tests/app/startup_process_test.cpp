// Start-up, single-instance lock and close, with the real window program in real processes.
#include "support/damaged_database.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/inotify.h>
#include <unistd.h>

namespace velora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ChildProcess;
using test::eventually;

// The tests run the built executable itself, so it must be in the binary folder before they start.
const fs::path WINDOW = fs::path(VELORA_BIN_DIR) / "velora-zivov";

// Gives each test its own root, so that no lock or database passes from one test to the next. The
// configuration lives in a second folder, which keeps it out of the list of files created in the
// root.
class StartupProcessTest : public ::testing::Test {
protected:
    // Returns without waiting for the window. The caller must then poll started() if the start
    // should succeed, or wait for the exit code if it should be refused.
    std::unique_ptr<ChildProcess> start() {
        return std::make_unique<ChildProcess>(
            WINDOW, std::vector<std::string>{"--root", root.path().string(), "--config", config.string()},
            test::headless_gui_env());
    }
    fs::path lock() const { return root / "VLrun.lock"; }
    static std::string lock_text(int pid) { return "PID: " + std::to_string(pid); }

    // The window is up once the lock holds its pid and the database exists.
    bool started(const ChildProcess& p) const {
        // Comparing the pid, not just looking for the file, tells this copy's lock from one left
        // by an earlier process. After a restart the database already exists, so only the pid
        // shows that the new copy is up.
        return fs::exists(root / "Velora_Q.db") && test::read_file(lock()) == lock_text(p.pid());
    }

    test::TempDir root;
    test::TempDir config_dir;
    // Members are initialised in the order of declaration, so this one has to stay below
    // config_dir, whose path it uses.
    fs::path config = test::write_test_config(config_dir.path());
};

// The libraries of the audio output, the network, the results server, speech and images are
// loaded when first used, never while the window starts: a started window has none of them mapped.
TEST_F(StartupProcessTest, TheShownWindowHasLoadedNoLibraryItOpensOnFirstUse) {
    auto env = test::headless_gui_env();
    env["VELORA_TRACE_STARTUP"] = "1";
    ChildProcess app(WINDOW, {"--root", root.path().string(), "--config", config.string()}, env);
    ASSERT_TRUE(eventually([&] { return app.stdout_text().find("[DÉMARRAGE]") != std::string::npos; }))
        << app.stderr_text();
    const std::string maps = test::read_file("/proc/" + std::to_string(app.pid()) + "/maps");
    ASSERT_NE(maps.find("libQt6Widgets"), std::string::npos);
    for (const char* library : {"libSDL2", "libcurl", "libespeak-ng", "libGraphicsMagick", "libpq", "velora-pdf",
                                "libopenjp2", "libjbig2dec", "libmujs", "libgumbo"}) {
        EXPECT_EQ(maps.find(library), std::string::npos) << library;
    }
}

TEST_F(StartupProcessTest, FirstStartCreatesFoldersLockAndDatabaseInOrder) {
    // The watch is set before the program starts, because inotify reports nothing that happened
    // earlier. Events then queue up until they are read below. With IN_NONBLOCK, read() returns -1
    // once the queue is empty, which ends the loop instead of hanging it.
    const int fd = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_GE(inotify_add_watch(fd, root.path().c_str(), IN_CREATE), 0);

    auto app = start();
    ASSERT_TRUE(eventually([&] { return started(*app); })) << app->stderr_text();

    std::vector<std::string> created;
    // The buffer is aligned for inotify_event because its bytes are read through a pointer of that
    // type.
    alignas(inotify_event) char buffer[8192];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
        // One read can return several records of different lengths: a fixed header, then ev->len
        // bytes of name with its zero padding. Stepping by the header size alone would land inside
        // a name.
        for (char* p = buffer; p < buffer + n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(p);
            const std::string name = ev->len ? ev->name : "";
            // SQLite's side files come and go with its journal mode, so they are left out of the
            // comparison.
            if (!name.ends_with("-journal") && !name.ends_with("-wal") && !name.ends_with("-shm")) {
                created.push_back(name);
            }
            p += sizeof(inotify_event) + ev->len;
        }
    }
    close(fd);
    // Order counts here: the data folders, then the lock, then the database, which is thus created
    // after the lock file. The watch is not recursive, so nothing inside the folders shows up.
    EXPECT_EQ(created,
              (std::vector<std::string>{"VL_Cours", "VL_Dictées", "VL_CacheAudio", "VLrun.lock", "Velora_Q.db"}));
    EXPECT_FALSE(fs::exists(root / "VL_Offir_un_café"));
    EXPECT_EQ(test::read_file(lock()), lock_text(app->pid())); // no line end

    // Then the welcome class, once the window lists an empty catalogue.
    const fs::path welcome = root / "VL_Dictées" / "_ Instructions" / "Comment utiliser Velora Zivov.txt";
    const std::string welcome_text =
        "Bienvenue sur Velora Zivov ! Pour garantir une écoute parfaite, rends-toi dans l'onglet Paramètres "
        "pour effectuer la mise à jour de l'application avant de commencer ta première dictée.";
    // Waits for the content itself: the file's name alone says nothing of what has been written.
    ASSERT_TRUE(eventually([&] { return test::read_file(welcome) == welcome_text; }));
    // Not strictly earlier, because two writes close together can carry the same timestamp.
    EXPECT_LE(fs::last_write_time(lock()), fs::last_write_time(welcome));
    // Counts direct entries only: the welcome class is the sole folder in a new catalogue.
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "VL_Dictées"), fs::directory_iterator()), 1);
}

TEST_F(StartupProcessTest, SecondCopyIsRefusedAndLeavesTheFirstCopysLock) {
    auto first = start();
    ASSERT_TRUE(eventually([&] { return started(*first); })) << first->stderr_text();

    auto second = start();
    EXPECT_EQ(second->wait(20s), 1);
    EXPECT_NE(second->stderr_text().find("[BOX error] Application en cours: DicteeApp est déjà en cours d'exécution."),
              std::string::npos)
        << second->stderr_text();
    EXPECT_TRUE(first->running());
    // The refused copy must neither delete nor rewrite the file: it still holds the pid of the
    // first.
    EXPECT_EQ(test::read_file(lock()), lock_text(first->pid()));
}

TEST_F(StartupProcessTest, NormalCloseRemovesTheLockAndAnImmediateRestartSucceeds) {
    auto first = start();
    ASSERT_TRUE(eventually([&] { return started(*first); }));
    first->signal(SIGTERM); // closes the window as its close button does
    EXPECT_EQ(first->wait(20s), 0);
    EXPECT_FALSE(fs::exists(lock()));

    auto again = start();
    EXPECT_TRUE(eventually([&] { return started(*again); })) << again->stderr_text();
    EXPECT_TRUE(again->running());
}

TEST_F(StartupProcessTest, StaleLockOfAKilledCopyIsTakenOver) {
    auto first = start();
    ASSERT_TRUE(eventually([&] { return started(*first); }));
    first->signal(SIGKILL);
    // SIGKILL cannot be caught, so none of the program's own clean-up runs. Waiting makes sure
    // that the process is gone before the next one looks at its lock.
    first->wait(10s);
    ASSERT_TRUE(fs::exists(lock())); // the killed copy could not delete it

    auto next = start();
    EXPECT_TRUE(eventually([&] { return started(*next); })) << next->stderr_text();
    EXPECT_TRUE(next->running());
}

TEST_F(StartupProcessTest, LockFileLeftEmptyDoesNotBlockTheNextStart) {
    test::write_file(lock(), ""); // created but never written: a crash or a full disk
    auto app = start();
    // started() asks for the exact text, so this also shows that the empty file was filled with
    // the new pid.
    EXPECT_TRUE(eventually([&] { return started(*app); })) << app->stderr_text();
}

TEST_F(StartupProcessTest, UnwritableRootReportsTheLockFailure) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root writes into read-only folders";
    }
    // The folders exist beforehand, so the lock is the first thing that the start has to create
    // and cannot.
    fs::create_directories(root / "VL_Cours");
    fs::create_directories(root / "VL_Dictées");
    fs::create_directories(root / "VL_CacheAudio");
    // Read and execute still let the program list and enter the root; without write permission no
    // new entry can be made in it.
    fs::permissions(root.path(), fs::perms::owner_read | fs::perms::owner_exec);
    auto app = start();
    EXPECT_EQ(app->wait(20s), 1);
    EXPECT_NE(app->stderr_text().find("Impossible d'acquérir le verrou : "), std::string::npos);
}

// Unattended, the question about a damaged database is answered no: the program ends with code 1
// and the file stays exactly as it was.
TEST_F(StartupProcessTest, DamagedDatabaseIsExplainedInFrenchAndKeptUnlessTheTeacherAgrees) {
    test::write_file(root / "Velora_Q.db", test::not_a_database());
    auto app = start();
    EXPECT_EQ(app->wait(20s), 1);
    const std::string err = app->stderr_text();
    EXPECT_NE(err.find("[BOX question] Base de données endommagée: Le fichier des résultats « " +
                       (root / "Velora_Q.db").string() + " » est endommagé"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("file is not a database"), std::string::npos) << "SQLite's words for the IT person";
    EXPECT_EQ(err.find("[BOX error]"), std::string::npos) << "no second box after the answer";
    EXPECT_EQ(test::read_file(root / "Velora_Q.db"), test::not_a_database());
    // The lock is given back on this way out too, so the file is not left behind for the next
    // start.
    EXPECT_FALSE(fs::exists(lock()));
}

TEST_F(StartupProcessTest, LockPathThatCannotBeOpenedReportsTheSystemsDescription) {
    fs::create_directories(lock()); // a folder where the lock file should be
    auto app = start();
    EXPECT_EQ(app->wait(20s), 1);
    // In French on screen; the system's own words on the diagnostic line, for the IT person.
    EXPECT_NE(app->stderr_text().find("[BOX error] Erreur: Impossible d'acquérir le verrou : c'est un dossier, pas un "
                                      "fichier"),
              std::string::npos)
        << app->stderr_text();
    EXPECT_NE(app->stderr_text().find("[verrou] Is a directory"), std::string::npos) << app->stderr_text();
}

TEST_F(StartupProcessTest, InvalidConfigurationIsAnErrorBoxAndExitCodeOne) {
    // Valid TOML, but the other required keys are missing, so it is the configuration check that
    // refuses it.
    test::write_file(config, "default_password = \"x\"\n");
    auto app = start();
    EXPECT_EQ(app->wait(20s), 1);
    EXPECT_NE(app->stderr_text().find("[BOX error] Erreur de configuration:"), std::string::npos) << app->stderr_text();
    EXPECT_FALSE(fs::exists(lock()));
}

TEST_F(StartupProcessTest, WithoutRootTheExecutableFolderIsTheRoot) {
    // A copy of the installation elsewhere, started from an unrelated working folder.
    test::TempDir install;
    fs::copy_file(WINDOW, install / "velora-zivov");
    fs::copy_file(config, install / "velora.toml");
    test::TempDir elsewhere;
    const fs::path cwd = fs::current_path();
    // The working folder belongs to the whole process and is inherited by the child, so it is
    // changed just for the launch and restored at once for the tests that follow.
    fs::current_path(elsewhere.path());
    // No arguments at all: both the root and velora.toml have to be found beside the executable.
    ChildProcess app(install / "velora-zivov", {}, test::headless_gui_env());
    fs::current_path(cwd);
    // started() looks in the fixture's root, which this copy does not use, so the two files are
    // checked directly in the install folder.
    EXPECT_TRUE(eventually([&] { return fs::exists(install / "Velora_Q.db") && fs::exists(install / "VLrun.lock"); }))
        << app.stderr_text();
    EXPECT_FALSE(fs::exists(elsewhere / "VL_Dictées"));
}

// An installer or a script over SSH asks the version or the help where no display is: both are
// answered in French, without one (an empty QT_QPA_PLATFORM is Qt's default, xcb, and an empty
// DISPLAY is no display at all).
TEST_F(StartupProcessTest, VersionAndHelpNeedNoDisplay) {
    const std::map<std::string, std::string> no_display = {{"DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}};
    const test::ProgramRun version = test::run_program(WINDOW, {"--version"}, no_display);
    EXPECT_EQ(version.code, 0) << version.err;
    EXPECT_EQ(version.out, "Velora Zivov " + std::string(VELORA_VERSION) + "\n");
    const test::ProgramRun help = test::run_program(WINDOW, {"--help"}, no_display);
    EXPECT_EQ(help.code, 0) << help.err;
    for (const char* line : {"Utilisation :", "Affiche la version.", "--root <DIR>", "/etc/velora-zivov/velora.toml"}) {
        EXPECT_NE(help.out.find(line), std::string::npos) << line << "\n" << help.out;
    }
    EXPECT_FALSE(std::filesystem::exists(root / "Velora_Q.db")) << "nothing started";
}

} // namespace
} // namespace velora
