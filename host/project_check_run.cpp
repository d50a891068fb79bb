/*
 * Takes a page through start-up, show, a timer tick and shutdown, and gathers what it reports on
 * the way. A Collector listens to the probe, the error log and the station's message boxes: the
 * probe's calls supply the concern that the next report or box is tagged with, and runPageHere
 * names the phase before each stage. The result is then written as JSON and read back on the other
 * side of a pipe. Probe and error log are single instances with one listener set at a time here,
 * so two runs must not overlap in one process.
 */
#include "host/project_check_run.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/automation/probe.h"
#include "platform/controls/alarm_info.h"
#include "platform/errorlog/error_log.h"
#include "platform/framework/window_size.h"
#include "platform/os/screen_metrics.h"

namespace cab::host {
namespace {

// The page's own calls that tell what a report is about; the error log's and the class registry's
// calls come between a failing statement and its report.
bool tellsTheConcern(const CallRecord& r) {
    return r.component != "ErrorLog" && r.component != "ClassRegistry" && r.component != "MessageBox";
}

// For a variable access or MapPath the first argument is the concern, as the variable or path says
// more than the call: a recorded "Motor" in quotes gives Motor, an unquoted value stays as it is.
// The length test keeps a lone quote, which is both front and back, from being stripped to
// nothing. Other calls, and these without arguments, go by their own name.
std::string concernOf(const CallRecord& r) {
    if ((r.component == "VariableAccess" || r.call() == "RuntimeService.MapPath") && !r.args.empty()) {
        // The record describes a text argument in quotes.
        const std::string& name = r.args.front().value;
        return name.size() >= 2 && name.front() == '"' && name.back() == '"' ? name.substr(1, name.size() - 2)
                                                                             : name;
    }
    return r.call();
}

// A box carries only its text, so the procedure is told from the opening words; a text with
// another opening leaves the procedure empty. The match is exact, so these prefixes have to follow
// the page's wording.
std::string procedureOfBox(const std::string& text) {
    if (text.starts_with("Picture '")) return "LadeBild";
    if (text.starts_with("File '")) return "LoadIniString";
    return {};
}

class Collector {
  public:
    // The listeners capture `this`, which ties them to this object's address and lifetime. Each
    // event copies the phase and concern as they stand at that moment, so `phase` must be set
    // before the stage it names.
    explicit Collector(ScenarioStation& station) : station_(station) {
        Probe& probe = Probe::instance();
        probe.setRecording(true);
        probe.setListener([this](const TraceRecord& r) {
            if (const auto* call = std::get_if<CallRecord>(&r); call && tellsTheConcern(*call))
                concern_ = concernOf(*call);
        });
        errlog::ErrorLogBook::instance().setFolder({});
        errlog::ErrorLogBook::instance().setListener([this](const errlog::Report& r) {
            add(PageEvent{PageEvent::Kind::Report, phase, r.procedure, r.number, r.description, concern_});
        });
        station.tellMessageBoxes([this](const std::string& text) {
            add(PageEvent{PageEvent::Kind::MessageBox, phase, procedureOfBox(text), 0, text, concern_});
        });
    }
    // Without this the listeners would outlive the object they point to, and the next report in
    // the process would write through a dangling `this`. The station is used here too, so it must
    // outlive the Collector.
    ~Collector() {
        Probe::instance().setListener(nullptr);
        Probe::instance().setRecording(false);
        errlog::ErrorLogBook::instance().setListener(nullptr);
        station_.tellMessageBoxes(nullptr);
    }
    Collector(const Collector&) = delete;
    Collector& operator=(const Collector&) = delete;

    std::string phase;
    PageRunResult result;

  private:
    // The event already holds its own copy of the concern, so clearing the member does not touch
    // it. Past MaxEventsPerRun only the counter grows: with a bound of 2000, event 2001 is dropped
    // and eventsLeftOut becomes 1.
    void add(PageEvent event) {
        concern_.clear();  // a later report without a call of its own concerns nothing named
        if (result.events.size() < MaxEventsPerRun)
            result.events.push_back(std::move(event));
        else
            ++result.eventsLeftOut;
    }

    ScenarioStation& station_;
    std::string concern_;
};

// The result of the assignment is dropped on purpose: a variable that does not take the value does
// not stop the run.
void setIfHeld(rt::SimulatedRuntime& runtime, const char* variable, int value) {
    if (value != 0 && runtime.defined(variable))
        (void)runtime.assign(variable, Variant::i2(static_cast<std::int16_t>(value)));
}

// Rounds to the nearest pixel: at 15 twips per pixel, 1000 twips are 66.67 and give 67. A scale of
// zero or less falls back to 15, which also avoids a division by zero.
int pixels(float twips) {
    const float perPixel = os::screenMetrics().twipsPerPixelX;
    return static_cast<int>(std::lround(twips / (perPixel > 0 ? perPixel : 15.0f)));
}

// Where the strip lays itself out in the page as it is shown, with an alarm and the test step in view.
std::optional<StripPlacement> stripOf(const ScenarioPage& page) {
    // The cast gives null both when the page has no such child and when the child is of another
    // type; either way there is no strip to report.
    const auto* info = dynamic_cast<const ctl::AlarmInfo*>(page.child("VWAlarmInfo"));
    if (!info) return std::nullopt;
    // The page's window as the strip sees it: its size is the page's.
    const std::optional<fw::WindowSize> window = fw::windowSize(info->parentWindow());
    if (!window) return std::nullopt;
    // The layout is computed afresh from the control's present rectangle, design, font size and
    // window, not read from what was drawn.
    const ctl::StripLayout probeLayout =
        ctl::layOutStrip({info->rect(), info->design(), info->font().size, window, 1, true, 1});
    const fw::Rect& box = probeLayout.box;
    StripPlacement s{pixels(box.left),
                     pixels(box.top),
                     pixels(box.width),
                     pixels(box.height),
                     pixels(window->width),
                     pixels(window->height),
                     0};
    // Compared in twips, before rounding to pixels, with half a twip of slack for float error: in
    // a band ending at 100, a cell ending at 100.4 is inside and one ending at 100.6 is outside.
    for (const ctl::StripCell& c : probeLayout.cells) {
        const bool inside = c.box.left >= box.left - 0.5f && c.box.top >= box.top - 0.5f &&
                            c.box.left + c.box.width <= box.left + box.width + 0.5f &&
                            c.box.top + c.box.height <= box.top + box.height + 0.5f;
        s.cellsOutside += inside ? 0 : 1;
    }
    return s;
}

nlohmann::json toJson(const PageRunResult& r) {
    nlohmann::json events = nlohmann::json::array();
    for (const PageEvent& e : r.events)
        events.push_back({{"kind", e.kind == PageEvent::Kind::Report ? "report" : "box"},
                          {"phase", e.phase},
                          {"procedure", e.procedure},
                          {"number", e.number},
                          {"text", e.text},
                          {"concerns", e.concerns}});
    // The strip travels as seven numbers without names, or as null. Their order is the one
    // fromJson reads by index, so a change here needs the same change there.
    nlohmann::json strip = nullptr;
    if (r.strip)
        strip = {r.strip->left,      r.strip->top,        r.strip->width,       r.strip->height,
                 r.strip->pageWidth, r.strip->pageHeight, r.strip->cellsOutside};
    return {{"events", events}, {"left", r.eventsLeftOut}, {"failure", r.failure}, {"strip", strip}};
}

// Uses at() throughout, so a missing key throws, as does a value of the wrong type;
// pageRunFromJson turns that into a failed run. A strip that is not a list of seven is left out
// without an error.
PageRunResult fromJson(const nlohmann::json& j) {
    PageRunResult r;
    for (const auto& e : j.at("events"))
        r.events.push_back(
            PageEvent{e.at("kind") == "report" ? PageEvent::Kind::Report : PageEvent::Kind::MessageBox,
                      e.at("phase"), e.at("procedure"), e.at("number"), e.at("text"), e.at("concerns")});
    r.eventsLeftOut = j.at("left");
    r.failure = j.at("failure");
    if (const auto& s = j.at("strip"); s.is_array() && s.size() == 7)
        r.strip = StripPlacement{s[0], s[1], s[2], s[3], s[4], s[5], s[6]};
    return r;
}

}  // namespace

PageRunResult runPageHere(const StationMaker& makeStation, const Project& project, int machine,
                          int resolution) {
    const std::unique_ptr<ScenarioStation> station = makeStation();
    station->load(project);
    // Set before the Collector listens and before the page exists: start-up already sees the
    // values, and setting them does not count as a call of the page.
    setIfHeld(station->runtime(), "Ch-1.intern<.aktuelle_maschine>", machine);
    setIfHeld(station->runtime(), "parameter<.aufloesung>", resolution);
    // The order of these locals matters. They are destroyed in reverse, so on an early return or
    // an exception the page goes first, while the Collector still listens, and the station last.
    Collector collector(*station);
    std::unique_ptr<ScenarioPage> page;
    collector.phase = "start-up";
    if (const HResult hr = station->createPage(page); hr.failed()) {
        const std::string why = station->whyCreationFailed();
        // Events gathered before the failure stay in the result beside the reason.
        collector.result.failure =
            "the page cannot be created (" + std::to_string(hr.code) + ")" + (why.empty() ? "" : ": " + why);
        return std::move(collector.result);
    }
    collector.phase = "show";
    page->show();
    collector.result.strip = stripOf(*page);
    collector.phase = "timer tick";
    station->loop().advance(1000);
    collector.phase = "shutdown";
    page->terminate();
    // Destroys the page before the result is taken, so that whatever it reports while being
    // destroyed is still collected, under "shutdown". The result is a member, not a local, so
    // without std::move it would be copied.
    page = nullptr;
    return std::move(collector.result);
}

// Text that is not valid UTF-8 gets a replacement character instead of making dump throw, so one
// odd report does not cost the whole answer.
std::string pageRunJson(const PageRunResult& result) {
    // ASCII only: the answer crosses a pipe whatever the system's code page.
    return toJson(result).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

// Has the same four keys as toJson, because fromJson insists on each; leaving one out would
// replace `why` with the message about an unreadable answer.
std::string pageRunFailedJson(const std::string& why) {
    return nlohmann::json{
        {"events", nlohmann::json::array()}, {"left", 0}, {"failure", why}, {"strip", nullptr}}
        .dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

// Does not throw on a bad answer: an empty or cut-off text fails in parse, a wrong shape in
// fromJson, and both end in the same failure.
PageRunResult pageRunFromJson(const std::string& answer) {
    try {
        return fromJson(nlohmann::json::parse(answer));
    } catch (const std::exception&) {
        PageRunResult failed;
        failed.failure = "the run gave no readable answer";
        return failed;
    }
}

}  // namespace cab::host
