/*
 * Lets scenarios run on pages that are objects of this process. A created page is wrapped in a
 * LinuxPage, which discards the results of the show, paint, resize and terminate calls it passes
 * on. The runScenario overloads that take no station maker supply linuxStation() to those that do.
 */
#include "host/scenario_station_linux.h"

#include "host/scenario_runner.h"
#include "platform/os/message_box.h"

namespace cab::host {
namespace {

class LinuxPage final : public ScenarioPage {
  public:
    explicit LinuxPage(Ref<fw::UserControl> page) : page_(std::move(page)) {}

    void show() override { (void)page_->show(); }
    void paint() override { (void)page_->paint(); }
    void resize(float width, float height) override { (void)page_->resize(width, height); }
    void terminate() override {
        (void)page_->terminate();
        // Dropping the reference comes after the last handler; from here on child() answers null.
        page_ = nullptr;
    }
    [[nodiscard]] Dispatch* child(std::string_view name) const override {
        return page_ ? page_->childObject(name) : nullptr;
    }

  private:
    Ref<fw::UserControl> page_;
};

}  // namespace

StationMaker linuxStation() {
    return [] { return std::make_unique<LinuxScenarioStation>(); };
}

HResult LinuxScenarioStation::createPage(std::unique_ptr<ScenarioPage>& page) {
    Ref<fw::UserControl> made;
    // On failure the caller's pointer stays as it was.
    if (const HResult hr = station_.createPage(made); hr.failed()) return hr;
    page = std::make_unique<LinuxPage>(std::move(made));
    return hr::Ok;
}

// The handler is not held by the station, so the runner passes nullptr when a run ends and its
// sink is no longer called.
void LinuxScenarioStation::tellMessageBoxes(std::function<void(const std::string& text)> told) {
    os::setMessageBoxHandler(std::move(told));
}

int runScenario(const Scenario& scenario, TraceSink& trace, std::ostream& err) {
    return runScenario(scenario, linuxStation(), trace, err);
}

int runScenario(const Scenario& scenario, TraceFormat format, std::ostream& out, std::ostream& err) {
    return runScenario(scenario, linuxStation(), format, out, err);
}

}  // namespace cab::host
