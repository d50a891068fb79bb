#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/automation/variant.h"

namespace cab::host {

// A scenario: a project, process variables to set before anything runs, then steps.
//
//     { "project": "../examples/demo-line",
//       "variables": { "parameter<.aufloesung>": 1024, "parameter<.liniendisplay>": true },
//       "steps": [ {"do": "create"}, {"do": "show"}, {"do": "alarm", "group": 1104, "kind": 0, "first": 1},
//                  {"do": "tick", "count": 2}, {"do": "press", "key": 3}, {"do": "terminate"} ] }
//
// The format is documented in README.md; every field is checked before anything runs.
namespace step {
struct Create {};
struct Show {};
struct Tick {
    int count = 1;
};
struct Set {
    std::string variable;
    Variant value;  // converted to the variable's own type when it runs
};
struct Alarm {
    std::int16_t group = 0;
    std::int16_t kind = 0;
    std::int32_t first = 0;
    std::int32_t second = 0;
    bool valid = true;
};
struct Press {
    std::int16_t key = 0;
};
struct Event {
    std::string source;  // "Fußzeile", "Header", "VWAlarmInfo"
    std::string name;    // "TasteClick", "EreignisVorhanden", "EreignisNichtVorhanden", "Highalarm",
                         // "GetParentInfo", "GetAlarmSymbol", "EndOfTestMode"
    std::int16_t key = 0;
    std::int16_t alarm = 0;
    std::int16_t machine = 0;
    std::string symbol;
};
struct Resize {
    float width = 0;
    float height = 0;
};
struct Paint {};
struct Terminate {};
struct Fail {
    std::string call;
    std::int32_t number = 0;
    int times = -1;
    std::optional<std::string> argument;
};
}  // namespace step

using Step = std::variant<step::Create, step::Show, step::Tick, step::Set, step::Alarm, step::Press,
                          step::Event, step::Resize, step::Paint, step::Terminate, step::Fail>;

struct Scenario {
    std::filesystem::path project;  // empty: the demo line
    std::vector<std::pair<std::string, Variant>> variables;
    std::vector<Step> steps;
};

struct ScenarioError {
    std::string message;  // "file: step 3 (tick): field 'count' ..."
};

// Parses and checks a scenario; `file` names it in messages and anchors a relative project path.
[[nodiscard]] std::optional<Scenario> parseScenario(std::string_view text, const std::filesystem::path& file,
                                                    ScenarioError& error);
[[nodiscard]] std::optional<Scenario> readScenario(const std::filesystem::path& file, ScenarioError& error);

// Every call the page makes on the platform ("Component.Member"): the calls a `fail` step may name.
[[nodiscard]] std::span<const std::string_view> pageCalls();

// The name a step has in the format ("tick", "press", ...).
[[nodiscard]] std::string stepName(const Step& s);

}  // namespace cab::host
