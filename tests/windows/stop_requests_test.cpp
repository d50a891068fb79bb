#include "host/stop_requests.h"

#include <gtest/gtest.h>

#include <csignal>

namespace cab::host {
namespace {

// The C runtime turns a console's Ctrl-C and Ctrl-Break into these signals; raised here, they take
// the same way to the run.
TEST(StopRequests, CtrlCAndCtrlBreakAreRequestsWhileARunLastsAndNotAfter) {
    for (int signal : {SIGINT, SIGBREAK}) {
        {
            const StopRequests stops;
            EXPECT_FALSE(stops.requested());
            ASSERT_EQ(std::raise(signal), 0);
            EXPECT_TRUE(stops.requested()) << signal;
        }
        EXPECT_EQ(std::signal(signal, SIG_DFL), SIG_DFL) << "the caller's handling is back";
        const StopRequests next;
        EXPECT_FALSE(next.requested()) << "a new run starts without the last one's stop";
    }
}

}  // namespace
}  // namespace cab::host
