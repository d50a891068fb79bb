#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "host/project.h"
#include "platform/framework/ui_loop.h"
#include "platform/framework/user_control.h"
#include "platform/runtime/simulated_runtime.h"

namespace cab::host {

// What the simulator stands up in place of a station: the runtime loaded from a project, our child
// controls, the timer and the error log, all registered by class identity; then pages created by the
// page's class identity, as a runtime creates them.
class Station {
  public:
    explicit Station(fw::UiLoop::ClockMode clock = fw::UiLoop::ClockMode::Manual);
    ~Station();
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    // Defines the project's variables in the runtime and makes its folder the project folder.
    void load(const Project& project);

    // Creates a page by its class identity; start-up has run when it returns. Fails as creation fails.
    [[nodiscard]] HResult createPage(Ref<fw::UserControl>& page);
    // Why the last creation failed: what the registry's resolver said, and why the registration of the
    // page library at start-up failed, if it did.
    [[nodiscard]] std::string whyCreationFailed() const;

    // The registration of the page library at start-up, and why it failed (empty when it did not).
    [[nodiscard]] HResult registration() const { return registration_; }
    [[nodiscard]] const std::string& registrationError() const { return registrationError_; }

    rt::SimulatedRuntime runtime;
    fw::UiLoop loop;

  private:
    HResult registration_ = hr::Ok;
    std::string registrationError_;
};

// Where the error log writes: CABINET_LOG_DIR, else the user's state folder.
[[nodiscard]] std::filesystem::path defaultLogFolder();

}  // namespace cab::host
