#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/project.h"
#include "platform/automation/dispatch.h"
#include "platform/framework/ui_loop.h"
#include "platform/runtime/simulated_runtime.h"

namespace cab::host {

// One page as a scenario drives it, on whatever system hosts it: on our Linux platform an object of
// this process, on Windows an ActiveX control in a container.
class ScenarioPage {
  public:
    virtual ~ScenarioPage() = default;
    virtual void show() = 0;
    virtual void paint() = 0;
    // The host's new size in twips (the page's Resize follows).
    virtual void resize(float widthTwips, float heightTwips) = 0;
    // The page's last handler runs; the page is let go of after it.
    virtual void terminate() = 0;
    // The page's child called `name` (one of our stand-ins), borrowed for one step; null when the
    // page has none.
    [[nodiscard]] virtual Dispatch* child(std::string_view name) const = 0;
};

// The station a scenario runs on: its runtime, its stepped clock, and pages made by the page's class
// identity, as a runtime makes them.
class ScenarioStation {
  public:
    virtual ~ScenarioStation() = default;
    [[nodiscard]] virtual rt::SimulatedRuntime& runtime() = 0;
    [[nodiscard]] virtual fw::UiLoop& loop() = 0;
    // The project's variables, folder and code page.
    virtual void load(const Project& project) = 0;
    // Creates a page (its start-up runs); fails as creation fails.
    [[nodiscard]] virtual HResult createPage(std::unique_ptr<ScenarioPage>& page) = 0;
    // Why the last creation failed, as far as the station can tell; may be empty.
    [[nodiscard]] virtual std::string whyCreationFailed() const = 0;
    // Why the page library could not be registered when the station came up; empty when it was.
    [[nodiscard]] virtual std::string registrationProblem() const = 0;
};

}  // namespace cab::host
