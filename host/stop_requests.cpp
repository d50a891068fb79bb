#include "host/stop_requests.h"

#include <array>
#include <csignal>

namespace cab::host {
namespace {

// The C runtime's signals on both systems: on Windows it turns a console's Ctrl-C and Ctrl-Break
// into SIGINT and SIGBREAK.
constexpr std::array Signals = {SIGINT, SIGTERM,
#ifdef _WIN32
                                SIGBREAK
#else
                                SIGHUP
#endif
};

volatile std::sig_atomic_t stopAsked = 0;
std::array<void (*)(int), Signals.size()> before{};

extern "C" void askToStop(int signal) {
    stopAsked = 1;
    std::signal(signal, SIG_DFL);
}

}  // namespace

StopRequests::StopRequests() {
    stopAsked = 0;
    for (std::size_t i = 0; i < Signals.size(); ++i) {
        before[i] = std::signal(Signals[i], askToStop);
        // A signal the caller ignores (a run under nohup) stays ignored.
        if (before[i] == SIG_IGN) std::signal(Signals[i], SIG_IGN);
    }
}

StopRequests::~StopRequests() {
    for (std::size_t i = 0; i < Signals.size(); ++i)
        if (before[i] != SIG_ERR) std::signal(Signals[i], before[i]);
}

bool StopRequests::requested() const {
    return stopAsked != 0;
}

}  // namespace cab::host
