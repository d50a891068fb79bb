/*
 * Adapts the simulator's Station to the interface the scenario runner drives, by forwarding to the
 * one Station it owns.
 */
#pragma once

#include "host/scenario_station.h"
#include "host/station.h"

namespace cab::host {

// A scenario's station on our Linux platform: the simulator's station, its pages objects of this
// process.
class LinuxScenarioStation final : public ScenarioStation {
  public:
    LinuxScenarioStation() = default;

    [[nodiscard]] rt::SimulatedRuntime& runtime() override { return station_.runtime; }
    [[nodiscard]] fw::UiLoop& loop() override { return station_.loop; }
    void load(const Project& project) override { station_.load(project); }
    [[nodiscard]] HResult createPage(std::unique_ptr<ScenarioPage>& page) override;
    [[nodiscard]] std::string whyCreationFailed() const override { return station_.whyCreationFailed(); }
    [[nodiscard]] std::string registrationProblem() const override { return station_.registrationProblem(); }
    // The listener stays in place until another call replaces it; pass nullptr before anything it
    // captures goes away.
    void tellMessageBoxes(std::function<void(const std::string& text)> told) override;

  private:
    Station station_;
};

// The maker builds a new station on each call, so one run's variables and clock do not carry over
// into the next.
[[nodiscard]] StationMaker linuxStation();

}  // namespace cab::host
