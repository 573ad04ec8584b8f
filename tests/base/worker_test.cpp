/*
 * Checks the handles that run work on a background thread. A plain handle can be copied and
 * dropped without waiting, a stop request is a flag the body has to read, and a scoped worker
 * waits at the end of its block. Results and exceptions come back through a future. Where order
 * matters, a promise holds the body in place, so the checks do not depend on how fast the thread
 * runs.
 */
#include "base/worker.h"

#include "support/process.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <thread>

namespace velora {
namespace {

using namespace std::chrono_literals;

TEST(WorkerHandleTest, RunsOnAnotherThreadAndSeesAStopRequestWithoutBeingWaitedFor) {
    std::atomic<bool> saw_stop{false};
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    const auto caller = std::this_thread::get_id();
    std::atomic<bool> other_thread{false};
    WorkerHandle copy;
    {
        const WorkerHandle worker = WorkerHandle::start([&](const std::atomic<bool>& stop) {
            other_thread = std::this_thread::get_id() != caller;
            // The body is held here until release is set, which makes both alive checks certain
            // rather than a race with a body that might already have ended.
            released.wait();
            saw_stop = stop.load();
        });
        EXPECT_TRUE(worker.alive());
        // Copies refer to the same worker: after the original handle is gone, this one still tells
        // whether the thread runs.
        copy = worker;
        worker.request_stop();
        // Dropping the handle does not wait for the thread.
    }
    EXPECT_TRUE(copy.alive());
    // The stop was requested before this point, so the body's single look at the flag must find it
    // true.
    release.set_value();
    EXPECT_TRUE(test::eventually([&] { return !copy.alive(); }, 5s));
    EXPECT_TRUE(saw_stop.load());
    EXPECT_TRUE(other_thread.load());

    const WorkerHandle quick = WorkerHandle::start([](const std::atomic<bool>&) {});
    EXPECT_TRUE(test::eventually([&] { return !quick.alive(); }, 5s));
    EXPECT_FALSE(WorkerHandle().alive());
}

// Something a body holds that takes a moment to let go, then says it is gone.
struct SlowToRelease {
    std::atomic<bool>& gone;
    ~SlowToRelease() {
        std::this_thread::sleep_for(20ms);
        gone = true;
    }
};

TEST(WorkerHandleTest, WaitReturnsOnceTheBodyAndWhatItHeldAreGone) {
    for (int round = 0; round < 5; ++round) {
        std::atomic<bool> gone{false};
        const WorkerHandle worker = WorkerHandle::start(
            [held = std::make_shared<SlowToRelease>(SlowToRelease{gone})](const std::atomic<bool>&) {});
        worker.wait();
        EXPECT_TRUE(gone.load()); // the caller may now destroy what the body used
        EXPECT_FALSE(worker.alive());
    }
    WorkerHandle().wait(); // an empty handle: nothing to wait for
}

TEST(WorkerHandleTest, AScopedWorkerIsWaitedForWhenItGoes) {
    std::atomic<bool> finished{false};
    {
        // The body outlasts the block's own code by about 20 ms. The flag is read straight after
        // the block without polling, so it is true only if leaving the scope waited.
        const ScopedWorker worker(WorkerHandle::start([&](const std::atomic<bool>&) {
            std::this_thread::sleep_for(20ms);
            finished = true;
        }));
    }
    EXPECT_TRUE(finished.load());
    // Asked to stop, it ends at its next check.
    {
        const ScopedWorker worker(WorkerHandle::start([&](const std::atomic<bool>& stop) {
            // The loop ends only when the flag turns true, so leaving the block also shows that
            // the request made through handle() reached the body.
            while (!stop.load()) {
                std::this_thread::sleep_for(1ms);
            }
        }));
        worker.handle().request_stop();
    }
    EXPECT_FALSE(ScopedWorker().handle().alive());
}

TEST(WorkerHandleTest, AResultComesThroughTheFutureAsDoesAFailure) {
    const auto caller = std::this_thread::get_id();
    std::future<std::thread::id> where = WorkerHandle::start_for_result([] { return std::this_thread::get_id(); });
    EXPECT_NE(where.get(), caller);

    // The return type is written out because a lambda that only throws would be deduced as void,
    // and the future has to be of int.
    std::future<int> failed = WorkerHandle::start_for_result([]() -> int { throw std::runtime_error("illisible"); });
    try {
        // get rethrows in this thread what the body threw in its own.
        failed.get();
        ADD_FAILURE() << "no failure came through";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "illisible");
    }

    // A future left unread does not wait for its worker when it goes.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> ran{false};
    {
        // The body cannot end before release is set, which happens after this block. A future
        // whose destructor waits, as one from std::async does, would hang here for good. The
        // shared future is captured by value, so the body keeps its own copy.
        std::future<void> unread = WorkerHandle::start_for_result([released, &ran] {
            released.wait();
            ran = true;
        });
    }
    release.set_value();
    EXPECT_TRUE(test::eventually([&] { return ran.load(); }, 5s));
}

} // namespace
} // namespace velora
