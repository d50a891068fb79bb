#include "host/scenario_runner.h"

#include <nlohmann/json.hpp>

#include "host/project.h"
#include "host/settings.h"
#include "host/station.h"
#include "host/trace.h"
#include "platform/automation/conversion.h"
#include "platform/automation/probe.h"
#include "platform/controls/alarm_info.h"
#include "platform/controls/footer.h"
#include "platform/controls/header.h"
#include "platform/errorlog/error_log.h"
#include "platform/os/message_box.h"

namespace cab::host {
namespace {

template <class T>
T* childOf(fw::UserControl& page, std::string_view name) {
    Ref<Dispatch> c;
    if (page.child(name, c).failed()) return nullptr;
    return dynamic_cast<T*>(c.get());
}

// Prints what happens while it lives, in the chosen format.
class TracePrinter {
  public:
    TracePrinter(TraceFormat format, std::ostream& out) : format_(format), out_(out) {
        Probe& probe = Probe::instance();
        // Printed as they come, not kept: a scenario of many ticks makes many calls.
        probe.setKeptRecords(0);
        probe.setRecording(true);
        probe.setListener([this](const CallRecord& r) {
            line(format_ == TraceFormat::Json ? traceJson(r) : traceText(r));
        });
        errlog::ErrorLogBook::instance().setListener([this](const errlog::Report& r) {
            if (format_ == TraceFormat::Json)
                line(reportJson(r));
            else
                line("!! report " + std::to_string(r.number) + " " + r.description + " (" + r.procedure +
                     ")");
        });
        os::setMessageBoxHandler([this](const std::string& text) {
            if (format_ == TraceFormat::Json)
                line(nlohmann::ordered_json{{"messageBox", text}}.dump(
                    -1, ' ', false, nlohmann::json::error_handler_t::replace));
            else
                line("!! message box: " + text);
        });
    }
    ~TracePrinter() {
        Probe::instance().setListener(nullptr);
        Probe::instance().setRecording(false);
        Probe::instance().setKeptRecords(Probe::DefaultKeptRecords);
        errlog::ErrorLogBook::instance().setListener(nullptr);
        os::setMessageBoxHandler(nullptr);
    }
    TracePrinter(const TracePrinter&) = delete;
    TracePrinter& operator=(const TracePrinter&) = delete;

    void step(std::size_t number, const std::string& name) {
        if (format_ == TraceFormat::Json)
            line(nlohmann::ordered_json{{"step", number}, {"do", name}}.dump());
        else
            line("== " + std::to_string(number) + " " + name);
    }
    void note(const std::string& text) {
        if (format_ == TraceFormat::Json)
            line(nlohmann::ordered_json{{"note", text}}.dump(-1, ' ', false,
                                                             nlohmann::json::error_handler_t::replace));
        else
            line("-- " + text);
    }

  private:
    void line(const std::string& s) { out_ << s << '\n'; }

    TraceFormat format_;
    std::ostream& out_;
};

// The variables a scenario sets, checked against the project's definitions before anything runs.
bool prepare(const Scenario& scenario, Station& station, std::ostream& err) {
    for (const auto& [name, value] : scenario.variables) {
        if (!station.runtime.defined(name)) {
            station.runtime.define(name, value);
        } else if (station.runtime.assign(name, value).failed()) {
            err << "cabinet: variable '" << name << "': the value " << value.describe()
                << " does not fit its type " << varTypeName(station.runtime.value(name)->type()) << "\n";
            return false;
        }
    }
    for (std::size_t i = 0; i < scenario.steps.size(); ++i) {
        const auto* set = std::get_if<step::Set>(&scenario.steps[i]);
        if (!set) continue;
        const auto current = station.runtime.value(set->variable);
        const std::string where = "step " + std::to_string(i + 1) + " (set)";
        if (!current) {
            err << "cabinet: " << where << ": the project has no variable '" << set->variable << "'\n";
            return false;
        }
        if (!changeType(set->value, current->type()).ok()) {
            err << "cabinet: " << where << ": the value " << set->value.describe()
                << " does not fit the type " << varTypeName(current->type()) << " of '" << set->variable
                << "'\n";
            return false;
        }
    }
    return true;
}

struct Runner {
    Station& station;
    TracePrinter& trace;
    Ref<fw::UserControl> page;

    bool operator()(const step::Create&) {
        if (const HResult hr = station.createPage(page); hr.failed()) {
            const std::string why = station.whyCreationFailed();
            trace.note("the page cannot be created (" + std::to_string(hr.code) + ")" +
                       (why.empty() ? "" : ": " + why));
            return false;
        }
        return true;
    }
    bool operator()(const step::Show&) { return (void)page->show(), true; }
    bool operator()(const step::Paint&) { return (void)page->paint(), true; }
    bool operator()(const step::Resize& r) { return (void)page->resize(r.width, r.height), true; }
    bool operator()(const step::Terminate&) {
        (void)page->terminate();
        page = nullptr;
        return true;
    }
    bool operator()(const step::Tick& t) {
        station.loop.advance(1000LL * t.count);
        return true;
    }
    bool operator()(const step::Set& s) {
        if (station.runtime.assign(s.variable, s.value).failed())
            trace.note("'" + s.variable + "' was not changed");
        return true;
    }
    bool operator()(const step::Alarm& a) {
        station.runtime.setAlarmCounts(a.group, a.kind, {a.first, a.second, a.valid});
        return true;
    }
    bool operator()(const step::Press& p) {
        auto* footer = childOf<ctl::Footer>(*page, "Fußzeile");
        if (!footer) return trace.note("the page has no footer"), true;
        if (!footer->press(p.key))
            trace.note("key " + std::to_string(p.key) + " is switched off: nothing happens");
        return true;
    }
    bool operator()(const step::Fail& f) {
        Probe::instance().failCall(FaultRule{f.call, f.argument, f.number, f.times});
        return true;
    }
    bool operator()(const step::Event& e) {
        if (e.source == "Fußzeile") {
            if (auto* footer = childOf<ctl::Footer>(*page, "Fußzeile")) footer->raiseClick(e.key);
        } else if (e.source == "Header") {
            auto* header = childOf<ctl::Header>(*page, "Header");
            if (!header) return trace.note("the page has no header"), true;
            if (e.name == "EreignisVorhanden")
                header->raiseEventsPresent();
            else if (e.name == "EreignisNichtVorhanden")
                header->raiseEventsGone();
            else
                header->raiseHighAlarm(e.alarm, e.machine);
        } else {
            auto* info = childOf<ctl::AlarmInfo>(*page, "VWAlarmInfo");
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

int runScenario(const Scenario& scenario, TraceFormat format, std::ostream& out, std::ostream& err) {
    ProjectError error;
    const auto project =
        loadProject(scenario.project.empty() ? demoProjectFolder() : scenario.project, error);
    if (!project) {
        err << "cabinet: " << error.message << "\n";
        return 2;
    }
    std::string setting;
    if (!configureErrorLog(setting)) {
        err << "cabinet: " << setting << "\n";
        return 2;
    }
    Station station;
    if (!station.registrationProblem().empty()) err << "cabinet: " << station.registrationProblem() << "\n";
    station.load(*project);
    if (!prepare(scenario, station, err)) return 2;

    int code = 0;
    {
        TracePrinter trace(format, out);
        Runner run{station, trace, nullptr};
        for (std::size_t i = 0; i < scenario.steps.size(); ++i) {
            trace.step(i + 1, stepName(scenario.steps[i]));
            if (!std::visit(run, scenario.steps[i])) {
                code = 1;
                break;
            }
        }
        run.page = nullptr;
    }
    Probe::instance().clearFaults();
    return code;
}

}  // namespace cab::host
