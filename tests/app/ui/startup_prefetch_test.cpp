#include "app/ui/startup_prefetch.h"

#include "support/damaged_database.h"
#include "support/temp_dir.h"
#include "support/ui/qtest_main.h"

#include <QtTest>

#include <unistd.h>

using namespace velora;
namespace fs = std::filesystem;

// The read-ahead of the window's start, on its own: what it does on a new root, and where it stops
// so that the window meets each failure itself.
class StartupPrefetchTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void on_a_new_root_it_does_the_whole_start_and_hands_the_lock_over_once() {
        test::TempDir dir;
        const fs::path config = test::write_test_config(dir.path());
        const AppPaths paths = AppPaths::from_root(dir / "racine");
        StartupPrefetch prefetch(config, paths);

        const std::optional<LoadedConfig> loaded = prefetch.take_config();
        QVERIFY(loaded.has_value());
        QCOMPARE(loaded->config.default_password, std::string("Dictees"));
        QVERIFY(prefetch.made_data_folders());
        QVERIFY(fs::is_directory(paths.dictees_dir) && fs::is_directory(paths.cache_dir));
        std::optional<LockAcquisition> lock = prefetch.take_lock();
        QVERIFY(lock.has_value());
        QVERIFY(lock->outcome == LockAcquisition::Outcome::acquired);
        QCOMPARE(test::read_file(paths.lock_file), "PID: " + std::to_string(::getpid()));
        QVERIFY(!prefetch.take_lock().has_value()); // one owner
        QVERIFY(prefetch.made_database());
        const std::optional<StoredSettings> settings = prefetch.take_settings();
        QVERIFY(settings.has_value());
        QVERIFY(!settings->get("teacher_password_hash").has_value()); // a new database: the initial password
        QVERIFY(fs::exists(paths.dictees_dir / "_ Instructions" / "Comment utiliser Velora Zivov.txt"));
        lock->lock.release();
    }

    void it_stops_where_the_window_would() {
        // A wrong configuration: nothing is made on disk, and the window reads the file itself.
        {
            test::TempDir dir;
            const fs::path config = dir / "velora.toml";
            test::write_file(config, "default_password = \"x\"\n");
            const AppPaths paths = AppPaths::from_root(dir / "racine");
            StartupPrefetch prefetch(config, paths);
            QVERIFY(!prefetch.take_config().has_value());
            QVERIFY(!prefetch.made_data_folders());
            QVERIFY(!prefetch.take_lock().has_value());
            QVERIFY(!prefetch.made_database());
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
            const std::optional<LockAcquisition> lock = prefetch.take_lock();
            QVERIFY(lock.has_value());
            QVERIFY(lock->outcome == LockAcquisition::Outcome::already_running);
            QVERIFY(!prefetch.made_database());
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
            std::optional<LockAcquisition> lock = prefetch.take_lock();
            QVERIFY(lock && lock->outcome == LockAcquisition::Outcome::acquired);
            bool thrown = false;
            try {
                prefetch.made_database();
            } catch (const std::exception&) {
                thrown = true;
            }
            QVERIFY(thrown);
            QVERIFY(!prefetch.made_database()); // reported once; the window's own attempt decides then
            QCOMPARE(test::read_file(paths.db_path), test::not_a_database());
            QVERIFY(!prefetch.take_settings().has_value());
            QVERIFY(fs::is_empty(paths.dictees_dir));
            lock->lock.release();
        }
    }
};

VELORA_QTEST_MAIN(StartupPrefetchTest)
#include "startup_prefetch_test.moc"
