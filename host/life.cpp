#include "host/life.h"

#include "host/scenario_runner.h"

namespace cab::host {

int runLife(const LifeOptions& options, std::ostream& out, std::ostream& err) {
    Scenario life;
    life.project = options.project;
    life.steps = {step::Create{}, step::Show{}, step::Tick{options.ticks}, step::Resize{1000, 1000}, step::Paint{},
                  step::Terminate{}};
    return runScenario(life, options.json ? TraceFormat::Json : TraceFormat::Text, out, err);
}

}  // namespace cab::host
