#pragma once

namespace cab::host {

// While one lives, an operator's stop (Ctrl-C, Ctrl-Break, a signal asking the process to end) is
// a request the scenario runner sees between steps and ticks, so that it ends the run as any run
// ends: every file the run wrote put back. A second stop ends the process at once.
class StopRequests {
  public:
    StopRequests();
    ~StopRequests();
    StopRequests(const StopRequests&) = delete;
    StopRequests& operator=(const StopRequests&) = delete;

    [[nodiscard]] bool requested() const;
};

}  // namespace cab::host
