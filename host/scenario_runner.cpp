#include "host/scenario_runner.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <set>

#include "host/project.h"
#include "host/settings.h"
#include "host/stop_requests.h"
#include "platform/automation/conversion.h"
#include "platform/automation/probe.h"
#include "platform/controls/alarm_info.h"
#include "platform/controls/footer.h"
#include "platform/controls/header.h"
#include "platform/errorlog/error_log.h"
#include "platform/os/folder_lock.h"
#include "platform/os/profile_reader.h"
#include "platform/os/regular_file.h"
#include "platform/os/utf8_path.h"

namespace cab::host {
namespace {

namespace fs = std::filesystem;

// How long a run waits for another one that writes into the same project; runs take seconds, so one
// that holds it longer has hung.
constexpr auto ProjectWait = std::chrono::seconds(60);

// A run stopped by Ctrl-C ends as a shell reports a process ended by SIGINT.
constexpr int StoppedCode = 130;

// A child of the page, borrowed for one step: the host holds no reference the trace would show.
template <class T>
T* childOf(const ScenarioPage& page, std::string_view name) {
    return dynamic_cast<T*>(page.child(name));
}

// Hands what happens to the sink while it lives; the records go nowhere else and are not kept.
class TraceHookup {
  public:
    TraceHookup(TraceSink& sink, ScenarioStation& station) : station_(station) {
        Probe& probe = Probe::instance();
        // Printed as they come, not kept: a scenario of many ticks makes many calls.
        probe.setKeptRecords(0);
        probe.setRecording(true);
        probe.setListener([&sink](const TraceRecord& r) { sink.record(r); });
        errlog::ErrorLogBook::instance().setListener([&sink](const errlog::Report& r) { sink.report(r); });
        // The box closes at once.
        station.tellMessageBoxes([&sink](const std::string& text) { sink.messageBox(text); });
    }
    ~TraceHookup() {
        Probe::instance().setListener(nullptr);
        Probe::instance().setRecording(false);
        Probe::instance().setKeptRecords(Probe::DefaultKeptRecords);
        errlog::ErrorLogBook::instance().setListener(nullptr);
        station_.tellMessageBoxes(nullptr);
    }
    TraceHookup(const TraceHookup&) = delete;
    TraceHookup& operator=(const TraceHookup&) = delete;

  private:
    ScenarioStation& station_;
};

std::string where(std::size_t index, const Step& s) {
    return "step " + std::to_string(index + 1) + " (" + stepName(s) + ")";
}

// The variables a scenario sets and the files it writes, checked against the project before anything
// runs.
bool prepare(const Scenario& scenario, const fs::path& projectFolder, ScenarioStation& station,
             std::ostream& err) {
    rt::SimulatedRuntime& runtime = station.runtime();
    for (const auto& [name, value] : scenario.variables) {
        if (!runtime.defined(name)) {
            runtime.define(name, value);
        } else if (runtime.assign(name, value).failed()) {
            err << "cabinet: variable '" << name << "': the value " << value.describe()
                << " does not fit its type " << varTypeName(runtime.value(name)->type()) << "\n";
            return false;
        }
    }
    std::set<fs::path> written;
    for (std::size_t i = 0; i < scenario.steps.size(); ++i) {
        if (const auto* write = std::get_if<step::Write>(&scenario.steps[i])) {
            std::string why;
            const auto file = projectFile(projectFolder, write->file, why);
            if (!file) {
                err << "cabinet: " << where(i, scenario.steps[i]) << ": field 'file' " << why << "\n";
                return false;
            }
            std::error_code ec;
            if (fs::exists(*file, ec) && !os::stampRegularFile(os::utf8FromPath(*file), MaxWriteBytes)) {
                err << "cabinet: " << where(i, scenario.steps[i])
                    << ": field 'file' names a file that is unreadable or larger than 1 MiB\n";
                return false;
            }
            written.insert(*file);
            if (written.size() > MaxWrittenFiles) {
                err << "cabinet: " << where(i, scenario.steps[i])
                    << ": field 'file': a scenario writes at most " << MaxWrittenFiles << " files\n";
                return false;
            }
            if (write->from) {
                const auto from = projectFile(projectFolder, *write->from, why);
                const auto stamp =
                    from ? os::stampRegularFile(os::utf8FromPath(*from), MaxWriteBytes) : std::nullopt;
                if (!stamp) {
                    err << "cabinet: " << where(i, scenario.steps[i]) << ": field 'from' "
                        << (from ? "is no readable file of at most 1 MiB" : why) << "\n";
                    return false;
                }
            }
            continue;
        }
        const auto* set = std::get_if<step::Set>(&scenario.steps[i]);
        if (!set) continue;
        const auto current = runtime.value(set->variable);
        if (!current) {
            err << "cabinet: " << where(i, scenario.steps[i]) << ": the project has no variable '"
                << set->variable << "'\n";
            return false;
        }
        if (!changeType(set->value, current->type()).ok()) {
            err << "cabinet: " << where(i, scenario.steps[i]) << ": the value " << set->value.describe()
                << " does not fit the type " << varTypeName(current->type()) << " of '" << set->variable
                << "'\n";
            return false;
        }
    }
    return true;
}

// Replaces the file whole: the new bytes go to a file of their own beside it, which then takes its
// name, so a reader never sees half a file.
bool replaceFile(const fs::path& file, const std::string& bytes) {
    fs::path temporary = file;
    temporary += ".cabinet-write";
    // Whatever stands there already (a link above all) is not written through.
    std::error_code ec;
    if (fs::exists(fs::symlink_status(temporary, ec))) return false;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            out.close();
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return false;
        }
    }
    fs::rename(temporary, file, ec);
    if (!ec) return true;
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return false;
}

// The files a run writes, each put back as it was when the run ends: a scenario leaves its project as
// it found it.
class WrittenFiles {
  public:
    WrittenFiles() = default;
    WrittenFiles(const WrittenFiles&) = delete;
    WrittenFiles& operator=(const WrittenFiles&) = delete;
    ~WrittenFiles() {
        for (const auto& [file, before] : originals_) {
            std::error_code ignored;
            if (before)
                (void)replaceFile(file, *before);
            else
                fs::remove(file, ignored);
        }
    }

    bool write(const fs::path& file, const std::string& bytes) {
        if (!originals_.contains(file)) {
            std::error_code ec;
            std::optional<std::string> before;
            if (fs::exists(file, ec)) {
                auto contents = os::readRegularFile(os::utf8FromPath(file), MaxWriteBytes);
                if (!contents) return false;
                before = std::move(contents->bytes);
            }
            originals_.emplace(file, std::move(before));
        }
        return replaceFile(file, bytes);
    }

  private:
    std::map<fs::path, std::optional<std::string>> originals_;
};

struct Runner {
    const StopRequests& stops;
    ScenarioStation& station;
    TraceSink& trace;
    fs::path projectFolder;
    WrittenFiles& files;
    std::unique_ptr<ScenarioPage> pages[2];
    int current = 1;  // the page of the step that runs

    std::unique_ptr<ScenarioPage>& page() { return pages[current - 1]; }

    bool operator()(const step::Create&) {
        if (const HResult hr = station.createPage(page()); hr.failed()) {
            const std::string why = station.whyCreationFailed();
            trace.note("the page cannot be created (" + std::to_string(hr.code) + ")" +
                       (why.empty() ? "" : ": " + why));
            return false;
        }
        return true;
    }
    bool operator()(const step::Show&) { return page()->show(), true; }
    bool operator()(const step::Paint&) { return page()->paint(), true; }
    bool operator()(const step::Resize& r) { return page()->resize(r.width, r.height), true; }
    bool operator()(const step::Terminate&) {
        page()->terminate();
        page() = nullptr;
        return true;
    }
    bool operator()(const step::Tick& t) {
        // A second at a time, so that a stop does not wait for thousands of ticks.
        for (int i = 0; i < t.count && !stops.requested(); ++i) station.loop().advance(1000);
        return true;
    }
    bool operator()(const step::Set& s) {
        if (station.runtime().assign(s.variable, s.value).failed())
            trace.note("'" + s.variable + "' was not changed");
        return true;
    }
    bool operator()(const step::Alarm& a) {
        station.runtime().setAlarmCounts(a.group, a.kind, {a.first, a.second, a.valid});
        return true;
    }
    bool operator()(const step::Press& p) {
        auto* footer = childOf<ctl::Footer>(*page(), "Fußzeile");
        if (!footer) return trace.note("the page has no footer"), true;
        if (!footer->press(p.key))
            trace.note("key " + std::to_string(p.key) + " is switched off: nothing happens");
        return true;
    }
    bool operator()(const step::Fail& f) {
        Probe::instance().failCall(FaultRule{f.call, f.argument, f.number, f.times});
        return true;
    }
    bool operator()(const step::Write& w) {
        std::string why;
        const auto file = projectFile(projectFolder, w.file, why);
        std::optional<std::string> bytes = w.text;
        if (file && w.from) {
            bytes.reset();
            if (const auto from = projectFile(projectFolder, *w.from, why))
                if (auto contents = os::readRegularFile(os::utf8FromPath(*from), MaxWriteBytes))
                    bytes = std::move(contents->bytes);
        }
        if (!file || !bytes || !files.write(*file, *bytes))
            return trace.note("'" + w.file + "' was not written"), true;
        // The next read sees the new text, however soon it follows, as a station's reader does.
        os::clearProfileCache();
        return true;
    }
    bool operator()(const step::Event& e) {
        if (e.source == "Fußzeile") {
            if (auto* footer = childOf<ctl::Footer>(*page(), "Fußzeile")) footer->raiseClick(e.key);
        } else if (e.source == "Header") {
            auto* header = childOf<ctl::Header>(*page(), "Header");
            if (!header) return trace.note("the page has no header"), true;
            if (e.name == "EreignisVorhanden")
                header->raiseEventsPresent();
            else if (e.name == "EreignisNichtVorhanden")
                header->raiseEventsGone();
            else
                header->raiseHighAlarm(e.alarm, e.machine);
        } else {
            auto* info = childOf<ctl::AlarmInfo>(*page(), "VWAlarmInfo");
            if (!info) return trace.note("the page has no alarm strip"), true;
            if (e.name == "GetParentInfo")
                info->raiseGetParentInfo();
            else if (e.name == "EndOfTestMode")
                info->raiseEndOfTestMode();
            else
                trace.note(info->raiseGetAlarmSymbol(e.symbol) ? "a picture came back"
                                                               : "no picture came back");
        }
        return true;
    }
};

}  // namespace

int runScenario(const Scenario& scenario, const StationMaker& makeStation, TraceSink& trace,
                std::ostream& err) {
    const fs::path folder = scenario.project.empty() ? demoProjectFolder() : scenario.project;
    // A run that writes into its project has the folder to itself until every file is put back: two
    // such runs at once would each see the other's changes, and the later one would put back the
    // earlier one's change as if it were the original.
    os::FolderLock projectLock(os::utf8FromPath(folder));
    const bool writes = std::ranges::any_of(
        scenario.steps, [](const Step& s) { return std::holds_alternative<step::Write>(s); });
    if (writes && !projectLock.take(ProjectWait)) {
        err << "cabinet: " << os::utf8FromPath(folder)
            << ": another run has been writing into this project for more than " << ProjectWait.count()
            << " s\n";
        return 2;
    }
    ProjectError error;
    const auto project = loadProject(folder, error);
    if (!project) {
        err << "cabinet: " << error.message << "\n";
        return 2;
    }
    std::string setting;
    if (!configureErrorLog(setting)) {
        err << "cabinet: " << setting << "\n";
        return 2;
    }
    const std::unique_ptr<ScenarioStation> made = makeStation();
    ScenarioStation& station = *made;
    if (const std::string problem = station.registrationProblem(); !problem.empty())
        err << "cabinet: " << problem << "\n";
    station.load(*project);
    if (!prepare(scenario, project->folder, station, err)) return 2;

    int code = 0;
    {
        // Taken first, so that it still holds while the written files are put back.
        const StopRequests stops;
        WrittenFiles files;
        const TraceHookup hookup(trace, station);
        Runner run{stops, station, trace, project->folder, files, {}, 1};
        for (std::size_t i = 0; i < scenario.steps.size(); ++i) {
            const Step& s = scenario.steps[i];
            trace.step(i + 1, stepName(s), namedPage(s));
            if (const int page = pageOf(s)) run.current = page;
            if (!std::visit(run, s)) {
                code = 1;
                break;
            }
            if (stops.requested()) {
                trace.note("stopped in step " + std::to_string(i + 1) +
                           ": the pages end and every file the run wrote is put back");
                code = StoppedCode;
                break;
            }
        }
        for (auto& page : run.pages) page = nullptr;
    }
    Probe::instance().clearFaults();
    return code;
}

int runScenario(const Scenario& scenario, const StationMaker& makeStation, TraceFormat format,
                std::ostream& out, std::ostream& err) {
    TraceWriter writer(format, out);
    return runScenario(scenario, makeStation, writer, err);
}

}  // namespace cab::host
