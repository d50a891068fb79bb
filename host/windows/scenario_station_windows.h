#pragma once

#include <string>

#include "host/scenario_station.h"
#include "host/windows/windows_station.h"

namespace cab::host {

// A scenario's station on Windows: our stand-ins served to the system, the page library registered
// as regsvr32 registers it, and each page in a container of its own, made by class identity.
class WindowsScenarioStation final : public ScenarioStation {
  public:
    explicit WindowsScenarioStation(const std::string& pageLibrary);

    [[nodiscard]] rt::SimulatedRuntime& runtime() override { return station_.runtime; }
    [[nodiscard]] fw::UiLoop& loop() override { return station_.loop; }
    void load(const Project& project) override;
    [[nodiscard]] HResult createPage(std::unique_ptr<ScenarioPage>& page) override;
    [[nodiscard]] std::string whyCreationFailed() const override { return problem_; }
    [[nodiscard]] std::string registrationProblem() const override { return problem_; }

    [[nodiscard]] WindowsStation& station() { return station_; }

  private:
    WindowsStation station_;
    std::string problem_;
};

}  // namespace cab::host
