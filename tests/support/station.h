#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/probe.h"
#include "platform/errorlog/error_log.h"
#include "platform/framework/ui_loop.h"
#include "platform/runtime/simulated_runtime.h"

namespace cab::test {

// The process variables a page reads at start-up, at the design resolution, machine 1 of 5.
void defineLineVariables(rt::SimulatedRuntime& runtime);

// A station on the desk: our runtime, controls, timer and error log registered by class identity,
// every platform call recorded, a stepped clock, and message boxes that close at once and are kept.
class Station {
  public:
    Station();
    ~Station();
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    // The process variables a page reads at start-up, at the design resolution, machine 1 of 5.
    void defineLineVariables();

    // The recorded calls of `component.member`, in order (every member when `member` is empty).
    [[nodiscard]] std::vector<CallRecord> calls(std::string_view component,
                                                std::string_view member = {}) const;
    [[nodiscard]] const std::deque<errlog::Report>& reports() const;
    // Arms a fault: `call` is "Component.Member"; `times` < 0 means always.
    void fail(std::string call, std::int32_t number, int times = -1,
              std::optional<std::string> firstArg = {});

    rt::SimulatedRuntime runtime;
    fw::UiLoop loop{fw::UiLoop::ClockMode::Manual};
    std::vector<std::string> messageBoxes;
};

}  // namespace cab::test
