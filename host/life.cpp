#include "host/life.h"

#include "host/scenario_runner.h"

namespace cab::host {

int runLife(const LifeOptions& options, std::ostream& out, std::ostream& err) {
    Scenario life;
    life.project = options.project;
    // The header reports an alarm, the operator asks for help on it; then the host resizes, paints
    // and closes the page.
    step::Event present;
    present.source = "Header";
    present.name = "EreignisVorhanden";
    step::Event high = present;
    high.name = "Highalarm";
    high.alarm = 4711;
    high.machine = 1;
    life.steps = {step::Create{},
                  step::Show{},
                  step::Tick{options.ticks},
                  present,
                  high,
                  step::Press{1, {}},
                  step::Resize{1000, 1000, {}},
                  step::Paint{},
                  step::Terminate{}};
    return runScenario(life, options.json ? TraceFormat::Json : TraceFormat::Text, out, err);
}

}  // namespace cab::host
