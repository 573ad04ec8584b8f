#include "base/worker.h"

#include "support/process.h"

#include <gtest/gtest.h>

#include <future>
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
            released.wait();
            saw_stop = stop.load();
        });
        EXPECT_TRUE(worker.alive());
        copy = worker;
        worker.request_stop();
        // Dropping the handle does not wait for the thread.
    }
    EXPECT_TRUE(copy.alive());
    release.set_value();
    EXPECT_TRUE(test::eventually([&] { return !copy.alive(); }, 5s));
    EXPECT_TRUE(saw_stop.load());
    EXPECT_TRUE(other_thread.load());

    const WorkerHandle quick = WorkerHandle::start([](const std::atomic<bool>&) {});
    EXPECT_TRUE(test::eventually([&] { return !quick.alive(); }, 5s));
    EXPECT_FALSE(WorkerHandle().alive());
}

} // namespace
} // namespace velora
