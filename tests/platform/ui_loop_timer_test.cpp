/*
 * Drives the UI loop by hand, so timers and posted work run without real waiting. Time moves only
 * through advance, queued work runs in runPending, and systemTimerDue stands for a tick reported
 * by the system. The tests follow these paths from the loop's own timers to the Timer control and
 * its event sink, then to ticks held back while a TickHold lives.
 */
#include <gtest/gtest.h>

#include "platform/automation/late_binding.h"
#include "platform/framework/events.h"
#include "platform/framework/timer.h"
#include "platform/framework/ui_loop.h"

namespace cab {
namespace {

TEST(UiLoop, SteppedClockFiresEveryDueTickInOrder) {
    fw::UiLoop loop;
    std::vector<std::string> order;
    // The callback records the loop's time to show that the clock stands at each tick's own due
    // time, not already at the 3000 that advance was given.
    loop.startTimer(1000, [&] { order.push_back("a" + std::to_string(loop.nowMs())); });
    loop.startTimer(1500, [&] { order.push_back("b" + std::to_string(loop.nowMs())); });
    loop.advance(3000);
    EXPECT_EQ(order, (std::vector<std::string>{"a1000", "b1500", "a2000", "a3000", "b3000"}));
}

TEST(UiLoop, PostedWorkRunsOnTheLoop) {
    fw::UiLoop loop;
    int ran = 0;
    // Posting only queues the work, even from the loop's own thread; the count stays 0 until
    // runPending.
    loop.post([&] { ++ran; });
    EXPECT_EQ(ran, 0);
    loop.runPending();
    EXPECT_EQ(ran, 1);
}

TEST(Timer, TicksOnlyWhileEnabledWithAnInterval) {
    fw::UiLoop loop;
    // The timer is handed no loop of its own and ticks on the installed one. The inner block lets
    // go of the timer before that loop is taken away again.
    fw::UiLoop::install(&loop);
    {
        auto timer = makeRef<fw::Timer>();
        int ticks = 0;
        std::uint32_t cookie = 0;
        ASSERT_TRUE(timer
                        ->advise(makeRef<fw::EventSink>(
                                     "Timer",
                                     std::vector<std::pair<DispId, fw::EventSink::Handler>>{
                                         {fw::timer::TimerEvent, [&](const Arguments&) { ++ticks; }}}),
                                 cookie)
                        .ok());
        loop.advance(5000);
        EXPECT_EQ(ticks, 0) << "no interval yet";
        // An interval alone must not start the ticks while Enabled is false.
        putProperty(timer.get(), fw::timer::Interval, "Interval", Variant::i4(1000));
        putProperty(timer.get(), fw::timer::Enabled, "Enabled", Variant::boolean(false));
        loop.advance(5000);
        EXPECT_EQ(ticks, 0) << "disabled";
        putProperty(timer.get(), fw::timer::Enabled, "Enabled", Variant::boolean(true));
        // At 1000 ms, 2500 ms hold two full intervals; the remaining 500 ms give no tick.
        loop.advance(2500);
        EXPECT_EQ(ticks, 2);
        putProperty(timer.get(), fw::timer::Enabled, "Enabled", Variant::boolean(false));
        loop.advance(5000);
        EXPECT_EQ(ticks, 2);
    }
    fw::UiLoop::install(nullptr);
}

}  // namespace
}  // namespace cab

namespace cab {
namespace {

// What a modal box does to the system's timer messages: held back while it is open, one tick after.
TEST(UiLoop, HeldTicksComeOnceAfterTheLastHold) {
    fw::UiLoop loop;
    int ticks = 0;
    const int id = loop.startTimer(1000, [&] { ++ticks; });
    // With no hold in place the tick runs at once, inside this call.
    loop.systemTimerDue(id);
    EXPECT_EQ(ticks, 1);
    {
        fw::UiLoop::TickHold outer(loop);
        {
            fw::UiLoop::TickHold inner(loop);
            // Two ticks fall due under the holds, but only one is owed afterwards.
            loop.systemTimerDue(id);
            loop.systemTimerDue(id);
        }
        // The inner hold has ended but the outer one still counts, so running the queue must not
        // release the tick.
        loop.runPending();
        EXPECT_EQ(ticks, 1) << "a hold is still there";
        EXPECT_TRUE(loop.ticksHeld());
    }
    EXPECT_EQ(ticks, 1) << "the held tick runs after the statement that held it, not inside it";
    loop.runPending();
    EXPECT_EQ(ticks, 2);
    // A second pass finds nothing left, which shows that the two held ticks became one.
    loop.runPending();
    EXPECT_EQ(ticks, 2);
}

TEST(UiLoop, ATimerStoppedWhileHeldDoesNotTickAfterwards) {
    fw::UiLoop loop;
    int ticks = 0;
    const int id = loop.startTimer(1000, [&] { ++ticks; });
    {
        fw::UiLoop::TickHold hold(loop);
        loop.systemTimerDue(id);
        // The tick is already owed when the timer stops, so stopping must cancel it too, not just
        // later ones.
        loop.stopTimer(id);
    }
    loop.runPending();
    EXPECT_EQ(ticks, 0);
}

}  // namespace
}  // namespace cab
