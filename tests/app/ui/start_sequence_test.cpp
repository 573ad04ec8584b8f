#include "app/ui/start_sequence.h"
#include "app/ui/startup_prefetch.h"

#include "support/damaged_database.h"
#include "support/temp_dir.h"
#include "support/ui/qtest_main.h"

#include <QtTest>

#include <unistd.h>

using namespace velora;
namespace fs = std::filesystem;

namespace {

bool throws(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception&) {
        return true;
    }
    return false;
}

} // namespace

// The start's steps, on their own: what the read-ahead does on a new root, where it stops so that
// the window meets each failure itself, and that no step runs twice whoever asks first.
class StartSequenceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void on_a_new_root_the_read_ahead_does_the_whole_start_and_hands_the_lock_over_once() {
        test::TempDir dir;
        const fs::path config = test::write_test_config(dir.path());
        const AppPaths paths = AppPaths::from_root(dir / "racine");
        StartSequence steps(config, paths);
        steps.run_ahead(); // here, to see all it did

        QCOMPARE(steps.config().config.default_password, std::string("Dictees"));
        steps.make_data_folders();
        QVERIFY(fs::is_directory(paths.dictees_dir) && fs::is_directory(paths.cache_dir));
        // Taken once, by the read-ahead: a second attempt in this process would find it held.
        LockAcquisition lock = steps.take_lock();
        QVERIFY(lock.outcome == LockAcquisition::Outcome::acquired);
        QCOMPARE(test::read_file(paths.lock_file), "PID: " + std::to_string(::getpid()));
        steps.make_database();
        QVERIFY(!steps.settings().get("teacher_password_hash").has_value()); // a new database: the initial password
        QVERIFY(fs::exists(paths.dictees_dir / "_ Instructions" / "Comment utiliser Velora Zivov.txt"));
        lock.lock.release();
        QVERIFY(!fs::exists(paths.lock_file));
    }

    void it_stops_where_the_window_would() {
        // A wrong configuration: nothing is made on disk, and the window meets the failure.
        {
            test::TempDir dir;
            const fs::path config = dir / "velora.toml";
            test::write_file(config, "default_password = \"x\"\n");
            const AppPaths paths = AppPaths::from_root(dir / "racine");
            StartupPrefetch prefetch(config, paths);
            bool config_error = false;
            try {
                prefetch.steps().config();
            } catch (const ConfigError&) {
                config_error = true;
            }
            QVERIFY(config_error);
            prefetch.steps().finish();
            QVERIFY(!fs::exists(paths.root));
        }
        // Another copy holds the lock: its outcome is handed over, and the database is not touched.
        {
            test::TempDir dir;
            const fs::path config = test::write_test_config(dir.path());
            const AppPaths paths = AppPaths::from_root(dir.path());
            create_data_folders(paths);
            LockAcquisition other = acquire_instance_lock(paths.lock_file);
            QVERIFY(other.outcome == LockAcquisition::Outcome::acquired);
            StartupPrefetch prefetch(config, paths);
            prefetch.steps().make_data_folders(); // the window asks in the steps' order
            QVERIFY(prefetch.steps().take_lock().outcome == LockAcquisition::Outcome::already_running);
            prefetch.steps().finish();
            QVERIFY(!fs::exists(paths.db_path));
            other.lock.release();
        }
        // A damaged database: its failure reaches the window, which asks the teacher; the file
        // stays as it was and no welcome class is made.
        {
            test::TempDir dir;
            const fs::path config = test::write_test_config(dir.path());
            const AppPaths paths = AppPaths::from_root(dir.path());
            test::write_file(paths.db_path, test::not_a_database());
            StartupPrefetch prefetch(config, paths);
            prefetch.steps().make_data_folders();
            LockAcquisition lock = prefetch.steps().take_lock();
            QVERIFY(lock.outcome == LockAcquisition::Outcome::acquired);
            QVERIFY(throws([&] { prefetch.steps().make_database(); }));
            QVERIFY(throws([&] { prefetch.steps().make_database(); })); // kept: not tried again
            prefetch.steps().finish();
            QCOMPARE(test::read_file(paths.db_path), test::not_a_database());
            QVERIFY(fs::is_empty(paths.dictees_dir));
            lock.lock.release();
        }
    }

    void a_step_the_window_took_over_ends_the_read_ahead() {
        test::TempDir dir;
        const fs::path config = test::write_test_config(dir.path());
        const AppPaths paths = AppPaths::from_root(dir.path());
        create_data_folders(paths);
        StartSequence steps(config, paths);
        // Nothing ran ahead: the window runs the step itself.
        LockAcquisition lock = steps.take_lock();
        QVERIFY(lock.outcome == LockAcquisition::Outcome::acquired);
        // A read-ahead now stops at that step: the lock is not taken again, nothing after it runs.
        steps.run_ahead();
        QVERIFY(!fs::exists(paths.db_path));
        QVERIFY(fs::is_empty(paths.dictees_dir));
        steps.make_database();
        QVERIFY(fs::exists(paths.db_path));
        lock.lock.release();
    }

    void after_finish_no_step_begins_ahead_but_the_window_may_still_ask() {
        test::TempDir dir;
        const fs::path config = test::write_test_config(dir.path());
        const AppPaths paths = AppPaths::from_root(dir / "racine");
        StartSequence steps(config, paths);
        steps.finish();
        steps.run_ahead();
        QVERIFY(!fs::exists(paths.root));
        steps.make_data_folders();
        QVERIFY(fs::is_directory(paths.dictees_dir));
    }

    // The window asks while the read-ahead runs: whichever comes first, each outcome is the one
    // step's (run under ThreadSanitizer, this is where a race would show).
    void the_window_and_the_read_ahead_meet_on_each_step() {
        for (int round = 0; round < 20; ++round) {
            test::TempDir dir;
            const fs::path config = test::write_test_config(dir.path());
            const AppPaths paths = AppPaths::from_root(dir / "racine");
            StartupPrefetch prefetch(config, paths);
            StartSequence& steps = prefetch.steps();
            QCOMPARE(steps.config().config.default_password, std::string("Dictees"));
            steps.make_data_folders();
            LockAcquisition lock = steps.take_lock();
            QVERIFY(lock.outcome == LockAcquisition::Outcome::acquired);
            steps.make_database();
            QVERIFY(!steps.settings().get("teacher_password_hash").has_value());
            steps.finish();
            lock.lock.release();
        }
    }
};

VELORA_QTEST_MAIN(StartSequenceTest)
#include "start_sequence_test.moc"
