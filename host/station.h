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

    // Defines the project's variables in the runtime, makes its folder the project folder and its
    // station's code page the one INI files are read in.
    void load(const Project& project);

    // Creates a page by its class identity; start-up has run when it returns. Fails as creation fails.
    [[nodiscard]] HResult createPage(Ref<fw::UserControl>& page);
    // Why the last creation failed: what the registry's resolver said, and why the registration of the
    // page library at start-up failed, if it did.
    [[nodiscard]] std::string whyCreationFailed() const;

    // Why the page library could not be registered when the station came up; empty when it was. The
    // station runs on, as one whose library an installer registered earlier still can.
    [[nodiscard]] const std::string& registrationProblem() const { return registrationProblem_; }

    rt::SimulatedRuntime runtime;
    fw::UiLoop loop;

  private:
    HResult registration_ = hr::Ok;
    std::string registrationProblem_;
};

// Where the error log writes: CABINET_LOG_DIR, else the user's state folder.
[[nodiscard]] std::filesystem::path defaultLogFolder();

}  // namespace cab::host
