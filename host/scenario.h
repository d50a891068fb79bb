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
// The format is documented in README.md; every field is checked before anything runs. The steps that
// act on a page name it by `page` (1 or 2, default 1): two pages live on one station at once.
namespace step {
struct Create {
    std::optional<int> page;
};
struct Show {
    std::optional<int> page;
};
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
    std::optional<int> page;
};
struct Event {
    std::string source;  // "Fußzeile", "Header", "VWAlarmInfo"
    std::string name;    // "TasteClick", "EreignisVorhanden", "EreignisNichtVorhanden", "Highalarm",
                         // "GetParentInfo", "GetAlarmSymbol", "EndOfTestMode"
    std::int16_t key = 0;
    std::int16_t alarm = 0;
    std::int16_t machine = 0;
    std::string symbol;
    std::optional<int> page;
};
struct Resize {
    float width = 0;
    float height = 0;
    std::optional<int> page;
};
struct Paint {
    std::optional<int> page;
};
struct Terminate {
    std::optional<int> page;
};
struct Fail {
    std::string call;
    std::int32_t number = 0;
    int times = -1;
    std::optional<std::string> argument;
};
// Replaces a file of the project folder: with `text`, or with the bytes of the project's file `from`.
struct Write {
    std::string file;  // relative to the project folder; a slash or a backslash separates parts
    std::string text;
    std::optional<std::string> from;
};
}  // namespace step

using Step = std::variant<step::Create, step::Show, step::Tick, step::Set, step::Alarm, step::Press,
                          step::Event, step::Resize, step::Paint, step::Terminate, step::Fail, step::Write>;

// The most a write step puts into a file, the most a file it replaces may hold, and how many files
// one scenario may write.
inline constexpr std::size_t MaxWriteBytes = 1u << 20;
inline constexpr std::size_t MaxWrittenFiles = 16;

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
// The page a step acts on as the scenario names it; none for a step of the station or one that leaves
// it to the default, page 1.
[[nodiscard]] std::optional<int> namedPage(const Step& s);
// The page a step acts on (1 or 2), 0 for a step of the station.
[[nodiscard]] int pageOf(const Step& s);

// A write step's file as a path under `projectFolder`, or why it may not be written: a name that
// leaves the folder (absolute, a drive, "..", a link that leads out), a folder that does not exist,
// or a folder or a link where the file should be.
[[nodiscard]] std::optional<std::filesystem::path> projectFile(const std::filesystem::path& projectFolder,
                                                               std::string_view name, std::string& why);

}  // namespace cab::host
