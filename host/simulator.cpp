/*
 * Runs one page against a simulated station: it starts and ends the page, passes on the operator's
 * input, changes variables and alarms, and builds the view of it all. Callbacks from the runtime,
 * the error log, the probe and the page's children report back through the logs and markChanged().
 * They hold `this`, so the destructor takes the process-wide ones off again. A message box keeps
 * its caller waiting in a nested loop that still serves requests. Methods that would disturb the
 * page therefore refuse while one is open, and code that calls into the page must expect changed
 * state afterwards.
 */
#include "host/simulator.h"

#include <algorithm>

#include "host/alarm_lines.h"
#include "host/page_view.h"
#include "host/picture_replies.h"
#include "platform/automation/probe.h"
#include "platform/controls/alarm_info.h"
#include "platform/controls/footer.h"
#include "platform/controls/header.h"
#include "platform/errorlog/error_log.h"
#include "platform/framework/events.h"
#include "platform/framework/timer.h"
#include "platform/os/library_loader.h"
#include "platform/os/message_box.h"
#include "platform/text/hex.h"

namespace cab::host {
namespace {

using nlohmann::json;

constexpr const char* ArabicVariable = "Ch-1.param_client<.arabisch>";

// What a screen request of the page comes with: help for an alarm names the alarm and the machine,
// a change of screen the picture.
std::vector<const char*> screenContext(std::int16_t screen) {
    if (screen == 1101) return {"Ch-1.intern<.hilfe_fehler>", "Ch-1.intern<.aktuelle_maschine>"};
    if (screen == 1102) return {"Ch-1.intern<.bildname>"};
    return {};
}

}  // namespace

Simulator::Simulator(Station& station, UiBridge& bridge, SnapshotHub& hub, std::filesystem::path project,
                     std::string language)
    : station_(station),
      bridge_(bridge),
      project_(std::move(project)),
      language_(std::move(language)),
      publisher_(station.loop, hub, [this] { return view(); }),
      input_(logs_.events, [this] { markChanged(); }) {
    texts_ = TextTable::read(textTableFile(project_, language_));
    // Taken before the language is applied below, so these stay the project's own values, which
    // resetVariable() and view() rely on. For the Arabic variable both use the language's value
    // instead.
    projectValues_ = station_.runtime.variables();
    // The language decides the page's mirroring, through the variable the page reads at start-up.
    if (station_.runtime.defined(ArabicVariable))
        (void)station_.runtime.assign(ArabicVariable, Variant::boolean(rightToLeftLanguage(language_)));

    // The counts are worked out from alarms_ whenever the runtime asks, so a changed alarm or
    // override needs no copying into the runtime.
    station_.runtime.setAlarmSource(
        [this](std::int16_t group, std::int16_t kind) { return alarms_.counts(group, kind); });
    station_.runtime.setChangeListener([this] { onRuntimeChange(); });
    errlog::ErrorLogBook::instance().setListener([this](const errlog::Report& r) {
        logs_.reports.add({{"atMs", wallClockMs()},
                           {"number", r.number},
                           {"description", r.description},
                           {"source", r.source},
                           {"procedure", r.procedure},
                           {"first", r.first}});
        markChanged();
    });
    fw::setUncontainedFailureHandler(
        [this](const std::string& where, std::int32_t number, const std::string& description) {
            logs_.reports.add({{"atMs", wallClockMs()},
                               {"number", number},
                               {"description", description},
                               {"source", "the platform"},
                               {"procedure", where + " (not contained by the page)"},
                               {"first", false}});
            markChanged();
        });
    os::setMessageBoxHandler([this](const std::string& text) { showMessageBox(text); });
    Probe& probe = Probe::instance();
    // Every property the page puts may change what the browser shows, the children with no change
    // listener of their own (the caption, the timer, the page itself) included. The records are only
    // listened to, not kept.
    probe.setKeptRecords(0);
    probe.setRecording(true);
    probe.setListener([this](const TraceRecord& r) {
        if (const auto* call = std::get_if<CallRecord>(&r); call && call->kind == "put") markChanged();
    });
}

// The order matters. shutDown() comes first because ending the page may open a message box, whose
// wait must find shuttingDown_ set or it would hold up the destructor. The callbacks come off
// after stopPage(), so that what the page reports while it ends is still logged. The station must
// outlive this object, as its runtime is used here.
Simulator::~Simulator() {
    shutDown();
    stopPage();
    Probe& probe = Probe::instance();
    probe.setListener(nullptr);
    probe.setRecording(false);
    probe.setKeptRecords(Probe::DefaultKeptRecords);
    os::setMessageBoxHandler(nullptr);
    fw::setUncontainedFailureHandler(nullptr);
    errlog::ErrorLogBook::instance().setListener(nullptr);
    station_.runtime.setChangeListener(nullptr);
    station_.runtime.setAlarmSource(nullptr);
}

// --- the page's life

Reply Simulator::startPage() {
    if (page_) return Reply::error(409, "the page is running already");
    // Read before the page exists, because the page takes its mirroring from the variable at
    // start-up. The view gets this copy, which stays right for the running page even when the
    // variable is changed later.
    pageRightToLeft_ = arabicVariable();
    Ref<fw::UserControl> page;
    if (const HResult hr = station_.createPage(page); hr.failed()) {
        const std::string why = station_.whyCreationFailed();
        // The text stays in pageError_ for the view until a later start succeeds; page_ stays
        // empty, so another start is possible.
        pageError_ = "the page cannot be created (" + hexNumber(static_cast<std::uint32_t>(hr.code), 8) +
                     ")" + (why.empty() ? "" : ": " + why);
        logs_.events.add({{"atMs", wallClockMs()}, {"what", pageError_}});
        markChanged();
        return Reply::error(500, pageError_);
    }
    // The page is stored, hooked and given its alarm lines before show(), because show() may open
    // a message box. Requests served during that wait, and the view published for it, then find a
    // complete page.
    page_ = std::move(page);
    pageError_.clear();
    hookPage();
    applyAlarmsToStrip();
    logs_.events.add({{"atMs", wallClockMs()}, {"what", "page created and shown"}});
    markChanged();
    (void)page_->show();
    // A message box of the show may have ended the page's life already.
    if (page_) followAlarmList();
    return Reply::ok({{"started", true}});
}

Reply Simulator::restart() {
    // An open box means that the code which showed it is still waiting inside showMessageBox().
    // Ending the page now would release it underneath that call.
    if (auto refused = refusedWhileModal()) return *refused;
    stopPage();
    return startPage();
}

void Simulator::stopPage() {
    if (!page_) return;
    // page_ is emptied before terminate(), so whatever runs during the termination finds no page
    // and a nested stopPage() returns at once. The local reference keeps the page alive until
    // terminate() is back.
    Ref<fw::UserControl> page = std::move(page_);
    (void)page->terminate();
    page = nullptr;
    logs_.events.add({{"atMs", wallClockMs()}, {"what", "page terminated and released"}});
    markChanged();
}

void Simulator::shutDown() {
    // The flag alone ends the waits in showMessageBox(): their condition tests it, so open boxes
    // give way without an OK.
    shuttingDown_ = true;
}

void Simulator::hookPage() {
    // A new page brings new children, so each start has to hook them again. Children that the page
    // lacks are passed over.
    const PageChildren c = childrenOf(*page_);
    if (c.footer) c.footer->setChangeListener([this](int) { markChanged(); });
    if (c.header) c.header->setChangeListener([this] { markChanged(); });
    if (c.alarmInfo) c.alarmInfo->setChangeListener([this] { markChanged(); });
    if (c.timer) {
        // Advised after the page's own sink: it runs when the page's tick is over.
        auto* source = static_cast<fw::EventSource*>(c.timer->queryInterface(fw::IID_EventSource));
        Ref<fw::EventSink> sink = makeRef<fw::EventSink>(
            "Simulator", std::vector<std::pair<DispId, fw::EventSink::Handler>>{
                             {fw::timer::TimerEvent, [this](const Arguments&) { publisher_.tick(); }}});
        std::uint32_t cookie = 0;
        if (source) (void)source->advise(Ref<Dispatch>(sink.get()), cookie);
    }
}

void Simulator::onRuntimeChange() {
    rt::SimulatedRuntime& runtime = station_.runtime;
    // This has to be a copy: the next line empties the runtime's list, and the loop below still
    // needs the entries.
    const std::vector<rt::VariableWrite> writes = runtime.writes();
    runtime.clearWrites();  // kept here, bounded, instead
    for (const rt::VariableWrite& w : writes)
        logs_.writes.add({{"atMs", wallClockMs()},
                          {"by", "page"},
                          {"name", w.name},
                          {"passedType", varTypeName(w.passedType)},
                          {"value", variableValue(w.value)}});
    const auto& screens = runtime.screenRequests();
    // Unlike the writes, the screen requests stay in the runtime's list, and screensSeen_ marks
    // how far they are logged. With 3 seen and 5 in the list, entries 3 and 4 are logged and the
    // mark ends at 5.
    for (; screensSeen_ < screens.size(); ++screensSeen_) {
        const std::int16_t screen = screens[screensSeen_];
        json variables = json::object();
        for (const char* name : screenContext(screen))
            if (auto v = runtime.value(name)) variables[name] = variableValue(*v);
        logs_.screens.add({{"atMs", wallClockMs()}, {"screen", screen}, {"variables", std::move(variables)}});
    }
    markChanged();
}

// --- modal message boxes

void Simulator::showMessageBox(const std::string& text) {
    // Ids count up and are not used again, so a late OK for a closed box cannot close a newer one.
    const int id = nextBoxId_++;
    openBoxes_.push_back(OpenMessageBox{id, text});
    logs_.messageBoxes.add(
        {{"id", id}, {"text", text}, {"shownAtMs", wallClockMs()}, {"closedAtMs", nullptr}});
    markChanged();
    // The view must go out before the wait below, since the caller gets no further until the box
    // is closed and the browser has to show it first.
    publish();
    // The request that led here gets its answer now; the box waits for another one, its OK.
    bridge_.answerEarly(Reply::ok({{"messageBox", {{"id", id}, {"text", text}}}, {"sequence", sequence()}}));
    // The wait looks for its own id, not for an empty list, because boxes can nest. With 1 and 2
    // open, closing 2 ends the inner wait while box 1 goes on waiting.
    const auto isOpen = [this, id] {
        return std::any_of(openBoxes_.begin(), openBoxes_.end(),
                           [id](const OpenMessageBox& b) { return b.id == id; });
    };
    // Modal: the page's timer waits, the browser's requests (its OK among them) go on.
    station_.loop.runUntil([&] { return shuttingDown_ || !isOpen(); }, /*ticks*/ false);
    // After an OK the box is off the list already. After a shutdown it is still there, and without
    // this line it would count as open for good.
    std::erase_if(openBoxes_, [id](const OpenMessageBox& b) { return b.id == id; });
    // Looked up by id, as other boxes may have been logged during the wait.
    for (json& entry : logs_.messageBoxes.entries())
        if (entry["id"] == id) entry["closedAtMs"] = wallClockMs();
    markChanged();
}

Reply Simulator::closeMessageBox(int id) {
    if (openBoxes_.empty()) return Reply::error(409, "no message box is open");
    // Only the topmost box may close, because its wait runs inside those of the boxes below, which
    // cannot return before it. With 1 and 2 open, closing 1 gives 409 and closing 3 gives 404.
    if (openBoxes_.back().id != id) {
        const bool known = std::any_of(openBoxes_.begin(), openBoxes_.end(),
                                       [id](const OpenMessageBox& b) { return b.id == id; });
        return known ? Reply::error(409, "message box " + std::to_string(id) + " is not the topmost one")
                     : Reply::error(404, "there is no open message box " + std::to_string(id));
    }
    // Taking the box off the list is all that is needed: the wait in showMessageBox() finds its id
    // gone and lets the page's code go on.
    openBoxes_.pop_back();
    markChanged();
    return Reply::ok({{"closed", id}});
}

std::optional<Reply> Simulator::refusedWhileModal() const {
    if (!openBoxes_.empty())
        return Reply::error(409, "a message box is open: the page takes no input until OK is pressed");
    return std::nullopt;
}

// A caller that gets nullopt may dereference page_, as the input methods below do without a test
// of their own.
std::optional<Reply> Simulator::refusedInput() const {
    if (auto refused = refusedWhileModal()) return refused;
    if (!page_) return Reply::error(409, "there is no page: restart it");
    return std::nullopt;
}

// --- the operator and the page's children

Reply Simulator::pressKey(int key) {
    if (auto refused = refusedInput()) return *refused;
    return input_.pressKey(childrenOf(*page_).footer, key);
}

Reply Simulator::raiseHeader(HeaderEvent event, std::int16_t alarm, std::int16_t machine) {
    if (auto refused = refusedInput()) return *refused;
    return input_.raiseHeader(childrenOf(*page_).header, event, alarm, machine);
}

Reply Simulator::raiseEndOfTestMode() {
    if (auto refused = refusedInput()) return *refused;
    return input_.raiseEndOfTestMode(childrenOf(*page_).alarmInfo);
}

// --- the station's state

Reply Simulator::setVariable(const std::string& name, const Variant& value) {
    rt::SimulatedRuntime& runtime = station_.runtime;
    const auto current = runtime.value(name);
    if (!current) return Reply::error(404, "there is no process variable '" + name + "'");
    const std::string type = variableTypeName(current->type());
    const HResult hr = runtime.assign(name, value);
    // Tested ahead of the general failure so that a value of a fitting kind but too large gets its
    // own message.
    if (hr == hr::Overflow)
        return Reply::error(400, "the value is out of the range of " + name + ", of type " + type);
    if (hr.failed()) return Reply::error(400, "the value does not convert to " + name + "'s type, " + type);
    // Read back instead of repeating the input: the runtime converts to the variable's type, and
    // the log and the reply should show what it really holds.
    const json stored = variableValue(*runtime.value(name));
    logs_.writes.add({{"atMs", wallClockMs()},
                      {"by", "simulator"},
                      {"name", name},
                      {"passedType", type},
                      {"value", stored}});
    markChanged();
    return Reply::ok({{"name", name}, {"type", type}, {"value", stored}});
}

Reply Simulator::resetVariable(const std::string& name) {
    std::vector<std::string> names;
    // An empty name stands for every variable of the project.
    if (name.empty()) {
        for (const auto& [n, _] : projectValues_) names.push_back(n);
    } else if (projectValues_.count(name) == 0) {
        return Reply::error(404, "there is no process variable '" + name + "'");
    } else {
        names.push_back(name);
    }
    json reset = json::array();
    for (const std::string& n : names) {
        Variant value = projectValues_.find(n)->second;
        if (n == ArabicVariable) value = Variant::boolean(rightToLeftLanguage(language_));
        const auto current = station_.runtime.value(n);
        // Variables that already hold their value are left out of the log and the reply. If two
        // were changed, a reset of all of them lists just those two.
        if (current && *current == value) continue;
        // The project's own value, of the variable's own type: the runtime takes it as it stands.
        if (station_.runtime.assign(n, value).failed()) continue;
        const json stored = variableValue(*station_.runtime.value(n));
        logs_.writes.add({{"atMs", wallClockMs()},
                          {"by", "simulator"},
                          {"name", n},
                          {"passedType", variableTypeName(value.type())},
                          {"value", stored}});
        reset.push_back({{"name", n}, {"value", stored}});
    }
    logs_.events.add({{"atMs", wallClockMs()},
                      {"what", (name.empty() ? std::string("every process variable") : name) +
                                   " reset to the project's value"}});
    markChanged();
    return Reply::ok({{"reset", std::move(reset)}});
}

Reply Simulator::setHeaderFollows(bool on) {
    headerFollows_ = on;
    logs_.events.add({{"atMs", wallClockMs()},
                      {"what", on ? "the header follows the alarm list" : "the header's events by hand"}});
    markChanged();
    // While a box is open the header stays as it is; it catches up at the next alarm change or
    // page start.
    if (on && page_ && !modal()) followAlarmList();
    return Reply::ok({{"headerFollows", on}});
}

void Simulator::followAlarmList() {
    if (!headerFollows_ || !page_ || modal()) return;
    ctl::Header* header = childrenOf(*page_).header;
    if (!header) return;
    const bool present = !alarms_.alarms().empty();
    // The header's own state is compared, so events raised by hand are taken into account. An
    // event goes out only when the list turns from empty to filled or back: the first alarm raises
    // EventsPresent, a second raises nothing, and removing the last raises EventsGone.
    if (header->eventsPresent() == present) return;
    (void)input_.raiseHeader(header, present ? HeaderEvent::EventsPresent : HeaderEvent::EventsGone, 0, 0);
}

Reply Simulator::addAlarm(Alarm alarm) {
    if (auto refused = refusedWhileModal()) return *refused;
    const int id = alarms_.add(std::move(alarm));
    // add() reports a full list with the id 0, so no alarm may have that id.
    if (id == 0)
        return Reply::error(409,
                            "the alarm list is full (" + std::to_string(AlarmList::MaxAlarms) + " alarms)");
    logs_.events.add({{"atMs", wallClockMs()}, {"what", "alarm " + std::to_string(id) + " added"}});
    markChanged();
    applyAlarmsToStrip();
    // This comes last because the header's event runs the page's code, which may open a box and
    // wait. By then the list, the log and the strip are up to date.
    followAlarmList();
    return Reply::ok({{"id", id}, {"tick", ticks()}});
}

Reply Simulator::removeAlarm(int id) {
    if (auto refused = refusedWhileModal()) return *refused;
    if (!alarms_.remove(id)) return Reply::error(404, "there is no alarm " + std::to_string(id));
    logs_.events.add({{"atMs", wallClockMs()}, {"what", "alarm " + std::to_string(id) + " removed"}});
    markChanged();
    applyAlarmsToStrip();
    followAlarmList();
    return Reply::ok({{"removed", id}, {"tick", ticks()}});
}

Reply Simulator::clearAlarms() {
    if (auto refused = refusedWhileModal()) return *refused;
    alarms_.clear();
    logs_.events.add({{"atMs", wallClockMs()}, {"what", "alarm list cleared"}});
    markChanged();
    applyAlarmsToStrip();
    followAlarmList();
    return Reply::ok({{"tick", ticks()}});
}

Reply Simulator::setOverride(std::int16_t group, std::int16_t kind, rt::AlarmCounts counts) {
    // Only the counts given to the runtime change. The page is not called, so this is allowed
    // while a message box is open.
    alarms_.setOverride(group, kind, counts);
    markChanged();
    return Reply::ok({{"group", group}, {"kind", kind}, {"tick", ticks()}});
}

Reply Simulator::clearOverride(std::int16_t group, std::int16_t kind) {
    if (!alarms_.clearOverride(group, kind))
        return Reply::error(
            404, "there is no override of group " + std::to_string(group) + ", kind " + std::to_string(kind));
    markChanged();
    return Reply::ok({{"group", group}, {"kind", kind}, {"tick", ticks()}});
}

Reply Simulator::setLanguage(const std::string& language) {
    if (!knownLanguage(language)) return Reply::error(400, "the languages are en, de and ar");
    const bool mirrored = rightToLeftLanguage(language);
    // Mirroring is read by the page only at start-up, so a restart is needed just when the
    // direction changes: en to de keeps the page, de to ar restarts it. The variable is compared,
    // not the old language, because it can also be set by hand.
    const bool restartNeeded = station_.runtime.defined(ArabicVariable) && mirrored != arabicVariable();
    // The refusal has to come before language_ is touched, so that a refused request changes
    // nothing. Without a restart the language may change under an open box.
    if (restartNeeded)
        if (auto refused = refusedWhileModal()) return *refused;
    language_ = language;
    texts_ = TextTable::read(textTableFile(project_, language_));
    applyAlarmsToStrip();  // the lines made of the table's words
    markChanged();
    if (restartNeeded) {
        (void)station_.runtime.assign(ArabicVariable, Variant::boolean(mirrored));
        // The variable is assigned before this point because startPage() reads it. Should the new
        // start fail, the reason is in pageError_, not in this reply.
        stopPage();
        (void)startPage();
    }
    return Reply::ok({{"language", language_}, {"restarted", restartNeeded}});
}

Reply Simulator::advanceClock(int seconds) {
    if (station_.loop.clockMode() != fw::UiLoop::ClockMode::Manual)
        return Reply::error(409, "the clock runs in real time: start serve with --stepped-clock to step it");
    if (auto refused = refusedWhileModal()) return *refused;
    // Widened before the multiplication: 3000000 seconds make 3000000000 ms, more than a 32-bit
    // int holds.
    station_.loop.advance(std::int64_t{seconds} * 1000);
    return Reply::ok({{"tick", ticks()}});
}

void Simulator::applyAlarmsToStrip() {
    // Nothing is lost without a page, as startPage() calls this again for the next one.
    if (!page_) return;
    ctl::AlarmInfo* info = childrenOf(*page_).alarmInfo;
    if (!info) return;
    info->setAlarms(alarmLines(alarms_, station_.runtime, texts_, info->alarms()));
}

// --- pictures

Reply Simulator::pictureNamed(const std::string& name) {
    return projectPicture(station_.runtime, name);
}

Reply Simulator::heldPicture(std::uint32_t handle) {
    // The qualifier is needed: inside the class the plain name finds this method, which hides the
    // free function.
    return host::heldPicture(page_.get(), handle);
}

// --- the view

bool Simulator::arabicVariable() const {
    // A variable that is missing or not a boolean counts as left to right.
    const auto v = station_.runtime.value(ArabicVariable);
    return v && v->baseType() == vt::Bool && v->boolValue() != 0;
}

json Simulator::view() const {
    json v =
        stationView({language_, station_.loop.clockMode() == fw::UiLoop::ClockMode::Manual, texts_,
                     page_.get(), pageRightToLeft_, pageError_,
                     openBoxes_.empty() ? nullptr : &openBoxes_.back(), station_.runtime, alarms_, logs_});
    v["headerFollows"] = headerFollows_;
    // Adds the value that resetVariable() would restore, hence the same exception for the Arabic
    // variable. Variables that the project does not have get no such entry.
    for (json& variable : v["variables"]) {
        const auto it = projectValues_.find(variable["name"].get<std::string>());
        if (it == projectValues_.end()) continue;
        variable["projectValue"] =
            it->first == ArabicVariable ? json(rightToLeftLanguage(language_)) : variableValue(it->second);
    }
    return v;
}

}  // namespace cab::host
