/*
 * Holds an exclusive SQLite transaction on a worker thread while the test's own thread carries on.
 * The constructor returns only once the worker has reported that it holds the lock or has failed,
 * and the flags shared by both threads are read and written under one mutex.
 */
#include "support/sqlite_lock.h"

#include <SQLiteCpp/Database.h>

#include <stdexcept>

namespace velora::test {

HeldDatabaseLock::HeldDatabaseLock(const std::filesystem::path& db_path, std::chrono::milliseconds hold) {
    holder_ = std::thread([this, db_path, hold] {
        try {
            SQLite::Database db(db_path.string(), SQLite::OPEN_READWRITE);
            db.exec("BEGIN EXCLUSIVE");
            std::unique_lock lock(mutex_);
            locked_ = true;
            changed_.notify_all();
            // The predicate makes a release() that came before this wait count, and ignores
            // spurious wake-ups.
            changed_.wait_for(lock, hold, [this] { return released_; });
            lock.unlock();
            db.exec("COMMIT");
        } catch (const std::exception&) {
            std::lock_guard lock(mutex_);
            failed_ = true;
            // Set on failure too, or the constructor would wait for ever.
            locked_ = true;
            changed_.notify_all();
        }
    });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return locked_; });
    if (failed_) {
        lock.unlock();
        // A throwing constructor runs no destructor body, and destroying a joinable std::thread
        // ends the program.
        holder_.join();
        throw std::runtime_error("HeldDatabaseLock: the lock could not be taken");
    }
}

HeldDatabaseLock::~HeldDatabaseLock() {
    release();
    holder_.join();
}

void HeldDatabaseLock::release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
}

} // namespace velora::test
