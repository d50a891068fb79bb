#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/framework/ui_loop.h"

namespace cab {
namespace {

// A thread that stops the loop may find it gone as soon as its work is queued: the loop's thread,
// busy with earlier work, takes the quit at once, ends and destroys the loop while the post may
// still be waking it. A post that touched the loop after queueing shows here under the address
// sanitizer, most runs.
TEST(UiLoopThreads, ALoopStoppedFromAnotherThreadMayEndAtOnce) {
    for (int round = 0; round < 1000; ++round) {
        auto* loop = new fw::UiLoop(fw::UiLoop::ClockMode::Real);
        std::atomic<bool> busy{false};
        std::atomic<bool> go{false};
        std::thread ui([&] {
            loop->run();
            delete loop;
        });
        loop->post([&] {
            busy = true;
            while (!go) std::this_thread::yield();
        });
        while (!busy) std::this_thread::yield();
        go = true;
        loop->quit();
        ui.join();
    }
}

}  // namespace
}  // namespace cab
