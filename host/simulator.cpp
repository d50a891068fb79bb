#include "host/simulator.h"

#include "platform/os/library_loader.h"

#include <algorithm>
#include <chrono>

#include "host/page_view.h"
#include "platform/controls/alarm_info.h"
#include "platform/controls/footer.h"
#include "platform/controls/header.h"
#include "platform/errorlog/error_log.h"
#include "platform/framework/events.h"
#include "platform/framework/timer.h"
#include "platform/os/message_box.h"
#include "platform/os/picture_loader.h"
#include "platform/os/screen_metrics.h"
#include "platform/probe/probe.h"

namespace cab::host {
namespace {

using nlohmann::json;

constexpr const char* ArabicVariable = "Ch-1.param_client<.arabisch>";
constexpr const char* PageNameVariable = "Ch-1.intern<.ocxname>";

// What a screen request of the page comes with: help for an alarm names the alarm and the machine,
// a change of screen the picture.
std::vector<const char*> screenContext(std::int16_t screen) {
    if (screen == 1101) return {"Ch-1.intern<.hilfe_fehler>", "Ch-1.intern<.aktuelle_maschine>"};
    if (screen == 1102) return {"Ch-1.intern<.bildname>"};
    return {};
}

std::string hex(std::int32_t code) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string s = "0x";
    for (int shift = 28; shift >= 0; shift -= 4)
        s += digits[(static_cast<std::uint32_t>(code) >> shift) & 15];
    return s;
}

Reply pngOf(const os::Picture& picture) {
    std::vector<std::uint8_t> png;
    if (picture.encodePng(png).failed()) return Reply::error(500, "the picture cannot be encoded");
    Reply r;
    r.contentType = "image/png";
    r.bytes.assign(png.begin(), png.end());
    return r;
}

json arrayOf(const std::deque<json>& entries) {
    return json(std::vector<json>(entries.begin(), entries.end()));
}

Variant variantOf(const json& value) {
    if (value.is_boolean()) return Variant::boolean(value.get<bool>());
    if (value.is_number_integer()) {
        // Whole numbers beyond 32 bits go on as doubles, so that the runtime's conversion judges them.
        if (value.is_number_unsigned()) {
            const auto u = value.get<std::uint64_t>();
            return u <= INT32_MAX ? Variant::i4(static_cast<std::int32_t>(u))
                                  : Variant::r8(static_cast<double>(u));
        }
        const auto n = value.get<std::int64_t>();
        return n >= INT32_MIN && n <= INT32_MAX ? Variant::i4(static_cast<std::int32_t>(n))
                                                : Variant::r8(static_cast<double>(n));
    }
    if (value.is_number()) return Variant::r8(value.get<double>());
    return Variant::text(value.get<std::string>());
}

}  // namespace

std::int64_t wallClockMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

Simulator::Simulator(Station& station, UiBridge& bridge, SnapshotHub& hub, std::filesystem::path project,
                     std::string language)
    : station_(station),
      bridge_(bridge),
      hub_(hub),
      project_(std::move(project)),
      language_(std::move(language)) {
    texts_ = TextTable::read(textTableFile(project_, language_));
    // The language decides the page's mirroring, through the variable the page reads at start-up.
    if (station_.runtime.defined(ArabicVariable))
        (void)station_.runtime.assign(ArabicVariable, Variant::boolean(rightToLeftLanguage(language_)));

    station_.runtime.setAlarmSource(
        [this](std::int16_t group, std::int16_t kind) { return alarms_.counts(group, kind); });
    station_.runtime.setChangeListener([this] { onRuntimeChange(); });
    errlog::ErrorLogBook::instance().setListener([this](const errlog::Report& r) {
        log(reports_, {{"atMs", wallClockMs()},
                       {"number", r.number},
                       {"description", r.description},
                       {"source", r.source},
                       {"procedure", r.procedure},
                       {"first", r.first}});
        markChanged();
    });
    fw::setUncontainedFailureHandler(
        [this](const std::string& where, std::int32_t number, const std::string& description) {
            log(reports_, {{"atMs", wallClockMs()},
                           {"number", number},
                           {"description", description},
                           {"source", "the platform"},
                           {"procedure", where + " (not contained by the page)"},
                           {"first", false}});
            markChanged();
        });
    os::setMessageBoxHandler([this](const std::string& text) { showMessageBox(text); });
    Probe& probe = Probe::instance();
    probe.setRecording(true);
    // Every property the page puts may change what the browser shows, the children with no change
    // listener of their own (the caption, the timer, the page itself) included.
    probe.setListener([this](const CallRecord& r) {
        if (r.kind == "put") markChanged();
    });
}

Simulator::~Simulator() {
    shutDown();
    stopPage();
    Probe& probe = Probe::instance();
    probe.setListener(nullptr);
    probe.setRecording(false);
    probe.clearRecords();
    os::setMessageBoxHandler(nullptr);
    fw::setUncontainedFailureHandler(nullptr);
    errlog::ErrorLogBook::instance().setListener(nullptr);
    station_.runtime.setChangeListener(nullptr);
    station_.runtime.setAlarmSource(nullptr);
}

// --- the page's life

Reply Simulator::startPage() {
    if (page_) return Reply::error(409, "the page is running already");
    pageRightToLeft_ = arabicVariable();
    Ref<fw::UserControl> page;
    if (const HResult hr = station_.createPage(page); hr.failed()) {
        const std::string why = station_.whyCreationFailed();
        pageError_ = "the page cannot be created (" + hex(hr.code) + ")" + (why.empty() ? "" : ": " + why);
        log(events_, {{"atMs", wallClockMs()}, {"what", pageError_}});
        markChanged();
        return Reply::error(500, pageError_);
    }
    page_ = std::move(page);
    pageError_.clear();
    hookPage();
    applyAlarmsToStrip();
    log(events_, {{"atMs", wallClockMs()}, {"what", "page created and shown"}});
    markChanged();
    (void)page_->show();
    return Reply::ok({{"started", true}});
}

Reply Simulator::restart() {
    if (auto refused = refusedWhileModal()) return *refused;
    stopPage();
    return startPage();
}

void Simulator::stopPage() {
    if (!page_) return;
    Ref<fw::UserControl> page = std::move(page_);
    (void)page->terminate();
    page = nullptr;
    log(events_, {{"atMs", wallClockMs()}, {"what", "page terminated and released"}});
    markChanged();
}

void Simulator::shutDown() {
    shuttingDown_ = true;
}

void Simulator::hookPage() {
    const PageChildren c = childrenOf(*page_);
    if (c.footer) c.footer->setChangeListener([this](int) { markChanged(); });
    if (c.header) c.header->setChangeListener([this] { markChanged(); });
    if (c.alarmInfo) c.alarmInfo->setChangeListener([this] { markChanged(); });
    if (c.timer) {
        // Advised after the page's own sink: it runs when the page's tick is over.
        auto* source = static_cast<fw::EventSource*>(c.timer->queryInterface(fw::IID_EventSource));
        Ref<fw::EventSink> sink = makeRef<fw::EventSink>(
            "Simulator", std::vector<std::pair<DispId, fw::EventSink::Handler>>{
                             {fw::Timer::TimerEvent, [this](Arguments) { onTick(); }}});
        std::uint32_t cookie = 0;
        if (source) (void)source->advise(Ref<Dispatch>(sink.get()), cookie);
    }
}

void Simulator::onTick() {
    ++ticks_;
    hub_.publishTick(json{{"tick", ticks_}, {"atMs", wallClockMs()}}.dump());
    publish();
}

void Simulator::onRuntimeChange() {
    rt::SimulatedRuntime& runtime = station_.runtime;
    const std::vector<rt::VariableWrite> writes = runtime.writes();
    runtime.clearWrites();  // kept here, bounded, instead
    for (const rt::VariableWrite& w : writes)
        log(writes_, {{"atMs", wallClockMs()},
                      {"by", "page"},
                      {"name", w.name},
                      {"passedType", varTypeName(w.passedType)},
                      {"value", variableValue(w.value)}});
    const auto& screens = runtime.screenRequests();
    for (; screensSeen_ < screens.size(); ++screensSeen_) {
        const std::int16_t screen = screens[screensSeen_];
        json variables = json::object();
        for (const char* name : screenContext(screen))
            if (auto v = runtime.value(name)) variables[name] = variableValue(*v);
        log(screens_, {{"atMs", wallClockMs()}, {"screen", screen}, {"variables", std::move(variables)}});
    }
    markChanged();
}

// --- modal message boxes

void Simulator::showMessageBox(const std::string& text) {
    const int id = nextBoxId_++;
    openBoxes_.push_back(Box{id, text});
    log(boxes_, {{"id", id}, {"text", text}, {"shownAtMs", wallClockMs()}, {"closedAtMs", nullptr}});
    markChanged();
    publish();
    // The request that led here gets its answer now; the box waits for another one, its OK.
    bridge_.answerEarly(Reply::ok({{"messageBox", {{"id", id}, {"text", text}}}, {"sequence", sequence_}}));
    const auto isOpen = [this, id] {
        return std::any_of(openBoxes_.begin(), openBoxes_.end(), [id](const Box& b) { return b.id == id; });
    };
    // Modal: the page's timer waits, the browser's requests (its OK among them) go on.
    station_.loop.runUntil([&] { return shuttingDown_ || !isOpen(); }, /*ticks*/ false);
    std::erase_if(openBoxes_, [id](const Box& b) { return b.id == id; });
    for (json& entry : boxes_)
        if (entry["id"] == id) entry["closedAtMs"] = wallClockMs();
    markChanged();
}

Reply Simulator::closeMessageBox(int id) {
    if (openBoxes_.empty()) return Reply::error(409, "no message box is open");
    if (openBoxes_.back().id != id) {
        const bool known =
            std::any_of(openBoxes_.begin(), openBoxes_.end(), [id](const Box& b) { return b.id == id; });
        return known ? Reply::error(409, "message box " + std::to_string(id) + " is not the topmost one")
                     : Reply::error(404, "there is no open message box " + std::to_string(id));
    }
    openBoxes_.pop_back();
    markChanged();
    return Reply::ok({{"closed", id}});
}

std::optional<Reply> Simulator::refusedWhileModal() const {
    if (!openBoxes_.empty())
        return Reply::error(409, "a message box is open: the page takes no input until OK is pressed");
    return std::nullopt;
}

// --- the operator and the page's children

Reply Simulator::pressKey(int key) {
    if (auto refused = refusedWhileModal()) return *refused;
    if (!page_) return Reply::error(409, "there is no page: restart it");
    ctl::Footer* footer = childrenOf(*page_).footer;
    if (!footer) return Reply::error(409, "the page has no key bar");
    const bool on = footer->key(key).enabled;
    log(events_, {{"atMs", wallClockMs()},
                  {"what", "key " + std::to_string(key) +
                               (on ? " pressed" : " pressed: it is switched off, nothing happens")}});
    markChanged();
    const bool raised = footer->press(static_cast<std::int16_t>(key));
    return Reply::ok({{"key", key}, {"raised", raised}});
}

Reply Simulator::raiseHeader(HeaderEvent event, std::int16_t alarm, std::int16_t machine) {
    if (auto refused = refusedWhileModal()) return *refused;
    if (!page_) return Reply::error(409, "there is no page: restart it");
    ctl::Header* header = childrenOf(*page_).header;
    if (!header) return Reply::error(409, "the page has no header");
    std::string what;
    switch (event) {
        case HeaderEvent::EventsPresent:
            what = "header: events present";
            break;
        case HeaderEvent::EventsGone:
            what = "header: events gone";
            break;
        case HeaderEvent::HighAlarm:
            what =
                "header: highest alarm " + std::to_string(alarm) + " of machine " + std::to_string(machine);
            break;
    }
    log(events_, {{"atMs", wallClockMs()}, {"what", what}});
    markChanged();
    switch (event) {
        case HeaderEvent::EventsPresent:
            header->raiseEventsPresent();
            break;
        case HeaderEvent::EventsGone:
            header->raiseEventsGone();
            break;
        case HeaderEvent::HighAlarm:
            header->raiseHighAlarm(alarm, machine);
            break;
    }
    return Reply::ok({{"raised", what}});
}

Reply Simulator::raiseEndOfTestMode() {
    if (auto refused = refusedWhileModal()) return *refused;
    if (!page_) return Reply::error(409, "there is no page: restart it");
    ctl::AlarmInfo* info = childrenOf(*page_).alarmInfo;
    if (!info) return Reply::error(409, "the page has no alarm strip");
    log(events_, {{"atMs", wallClockMs()}, {"what", "alarm strip: end of test mode"}});
    markChanged();
    info->raiseEndOfTestMode();
    return Reply::ok({{"raised", "end of test mode"}});
}

// --- the station's state

Reply Simulator::setVariable(const std::string& name, const nlohmann::json& value) {
    rt::SimulatedRuntime& runtime = station_.runtime;
    const auto current = runtime.value(name);
    if (!current) return Reply::error(404, "there is no process variable '" + name + "'");
    const std::string type = variableTypeName(current->type());
    const HResult hr = runtime.assign(name, variantOf(value));
    if (hr == hr::Overflow)
        return Reply::error(400, "the value is out of the range of " + name + ", of type " + type);
    if (hr.failed()) return Reply::error(400, "the value does not convert to " + name + "'s type, " + type);
    const json stored = variableValue(*runtime.value(name));
    log(writes_, {{"atMs", wallClockMs()},
                  {"by", "simulator"},
                  {"name", name},
                  {"passedType", type},
                  {"value", stored}});
    markChanged();
    return Reply::ok({{"name", name}, {"type", type}, {"value", stored}});
}

Reply Simulator::addAlarm(Alarm alarm) {
    if (auto refused = refusedWhileModal()) return *refused;
    const int id = alarms_.add(std::move(alarm));
    if (id == 0)
        return Reply::error(409,
                            "the alarm list is full (" + std::to_string(AlarmList::MaxAlarms) + " alarms)");
    log(events_, {{"atMs", wallClockMs()}, {"what", "alarm " + std::to_string(id) + " added"}});
    markChanged();
    applyAlarmsToStrip();
    return Reply::ok({{"id", id}, {"tick", ticks_}});
}

Reply Simulator::removeAlarm(int id) {
    if (auto refused = refusedWhileModal()) return *refused;
    if (!alarms_.remove(id)) return Reply::error(404, "there is no alarm " + std::to_string(id));
    log(events_, {{"atMs", wallClockMs()}, {"what", "alarm " + std::to_string(id) + " removed"}});
    markChanged();
    applyAlarmsToStrip();
    return Reply::ok({{"removed", id}, {"tick", ticks_}});
}

Reply Simulator::clearAlarms() {
    if (auto refused = refusedWhileModal()) return *refused;
    alarms_.clear();
    log(events_, {{"atMs", wallClockMs()}, {"what", "alarm list cleared"}});
    markChanged();
    applyAlarmsToStrip();
    return Reply::ok({{"tick", ticks_}});
}

Reply Simulator::setOverride(std::int16_t group, std::int16_t kind, rt::AlarmCounts counts) {
    alarms_.setOverride(group, kind, counts);
    markChanged();
    return Reply::ok({{"group", group}, {"kind", kind}, {"tick", ticks_}});
}

Reply Simulator::clearOverride(std::int16_t group, std::int16_t kind) {
    if (!alarms_.clearOverride(group, kind))
        return Reply::error(
            404, "there is no override of group " + std::to_string(group) + ", kind " + std::to_string(kind));
    markChanged();
    return Reply::ok({{"group", group}, {"kind", kind}, {"tick", ticks_}});
}

Reply Simulator::setLanguage(const std::string& language) {
    if (!knownLanguage(language)) return Reply::error(400, "the languages are en, de and ar");
    const bool mirrored = rightToLeftLanguage(language);
    const bool restartNeeded = station_.runtime.defined(ArabicVariable) && mirrored != arabicVariable();
    if (restartNeeded)
        if (auto refused = refusedWhileModal()) return *refused;
    language_ = language;
    texts_ = TextTable::read(textTableFile(project_, language_));
    markChanged();
    if (restartNeeded) {
        (void)station_.runtime.assign(ArabicVariable, Variant::boolean(mirrored));
        stopPage();
        (void)startPage();
    }
    return Reply::ok({{"language", language_}, {"restarted", restartNeeded}});
}

Reply Simulator::advanceClock(int seconds) {
    if (station_.loop.clockMode() != fw::UiLoop::ClockMode::Manual)
        return Reply::error(409, "the clock runs in real time: start serve with --stepped-clock to step it");
    if (auto refused = refusedWhileModal()) return *refused;
    station_.loop.advance(std::int64_t{seconds} * 1000);
    return Reply::ok({{"tick", ticks_}});
}

void Simulator::applyAlarmsToStrip() {
    if (!page_) return;
    ctl::AlarmInfo* info = childrenOf(*page_).alarmInfo;
    if (!info) return;
    std::vector<ctl::AlarmLine> lines;
    for (const Alarm& a : alarms_.alarms()) {
        ctl::AlarmLine line;
        line.symbol = a.symbol;
        line.text = a.text;
        if (line.text.empty()) {
            std::string source = "Line";
            if (a.group == AlarmGroup::Conveyor)
                source = "Conveyors";
            else if (a.group == AlarmGroup::Standstill)
                source = "Manual standstill";
            if (a.machine >= 1) {
                const auto name =
                    station_.runtime.value("parameter<.maschinenbez_" + std::to_string(a.machine) + ">");
                const std::string machine = name && name->baseType() == vt::Bstr && !name->text().empty()
                                                ? name->text()
                                                : "machine " + std::to_string(a.machine);
                source = a.group == AlarmGroup::Machine ? machine : source + ", " + machine;
            }
            line.text = source + ": " + severityName(a.severity);
        }
        // A symbol the page already handed back is kept; the strip asks only for new ones.
        for (const ctl::AlarmLine& old : info->alarms()) {
            if (old.symbol == line.symbol && old.picture) {
                line.picture = old.picture;
                break;
            }
        }
        lines.push_back(std::move(line));
    }
    info->setAlarms(std::move(lines));
}

// --- pictures

Reply Simulator::pictureNamed(const std::string& name) {
    std::string path;
    if (station_.runtime.mapPath(name, path).failed())
        return Reply::error(403,
                            "MapPath refuses '" + name + "': the name is empty or leaves the project folder");
    Ref<os::Picture> picture;
    const HResult hr = os::loadPicture(path, picture, os::screenMetrics().dotsPerInchX());
    if (hr == hr::FileNotFound)
        return Reply::error(404, "there is no picture '" + name + "' in the project folder");
    if (hr.failed() || !picture) return Reply::error(422, "'" + name + "' is not a picture the loader reads");
    return pngOf(*picture);
}

Reply Simulator::heldPicture(std::uint32_t handle) {
    os::Picture* picture = page_ ? pictureOf(*page_, handle) : nullptr;
    if (!picture) return Reply::error(404, "the page holds no picture " + std::to_string(handle));
    return pngOf(*picture);
}

// --- the view and its snapshots

bool Simulator::arabicVariable() const {
    const auto v = station_.runtime.value(ArabicVariable);
    return v && v->baseType() == vt::Bool && v->boolValue() != 0;
}

void Simulator::log(std::deque<json>& entries, json entry) {
    entries.push_back(std::move(entry));
    while (entries.size() > LogLength) entries.pop_front();
}

json Simulator::view() const {
    json v;
    v["language"] = language_;
    v["clock"] = station_.loop.clockMode() == fw::UiLoop::ClockMode::Manual ? "stepped" : "real";
    v["languages"] = {"en", "de", "ar"};
    v["texts"] = texts_.size();
    v["page"] = page_ ? pageView(*page_, texts_, pageRightToLeft_) : json(nullptr);
    v["pageError"] = pageError_.empty() ? json(nullptr) : json(pageError_);
    const auto name = station_.runtime.value(PageNameVariable);
    v["pageName"] = name && name->baseType() == vt::Bstr ? json(name->text()) : json(nullptr);
    v["messageBox"] = openBoxes_.empty()
                          ? json(nullptr)
                          : json{{"id", openBoxes_.back().id}, {"text", openBoxes_.back().text}};

    json variables = json::array();
    for (const auto& [n, value] : station_.runtime.variables())
        variables.push_back(
            {{"name", n}, {"type", variableTypeName(value.type())}, {"value", variableValue(value)}});
    v["variables"] = std::move(variables);

    json alarms = json::array();
    for (const Alarm& a : alarms_.alarms())
        alarms.push_back({{"id", a.id},
                          {"machine", a.machine},
                          {"group", groupName(a.group)},
                          {"severity", severityName(a.severity)},
                          {"symbol", a.symbol},
                          {"text", a.text},
                          {"key", a.group == AlarmGroup::Machine ? keyOfMachine(a.machine) : 0}});
    v["alarms"] = std::move(alarms);

    auto pairs = AlarmList::countedPairs();
    for (const auto& [key, counts] : alarms_.overrides())
        if (std::find(pairs.begin(), pairs.end(), key) == pairs.end()) pairs.push_back(key);
    json counts = json::array();
    for (const auto& [group, kind] : pairs) {
        const auto c = alarms_.counts(group, kind);
        counts.push_back({{"group", group},
                          {"kind", kind},
                          {"first", c ? c->first : 0},
                          {"second", c ? c->second : 0},
                          {"valid", c ? c->valid : false},
                          {"overridden", alarms_.overrides().count({group, kind}) != 0}});
    }
    v["counts"] = std::move(counts);

    v["logs"] = {{"writes", arrayOf(writes_)},
                 {"screens", arrayOf(screens_)},
                 {"reports", arrayOf(reports_)},
                 {"messageBoxes", arrayOf(boxes_)},
                 {"events", arrayOf(events_)}};
    return v;
}

void Simulator::markChanged() {
    if (!changedAtMs_) changedAtMs_ = wallClockMs();
    if (publishPosted_) return;
    publishPosted_ = true;
    std::weak_ptr<bool> alive = alive_;
    station_.loop.post([this, alive] {
        if (alive.expired()) return;
        publishPosted_ = false;
        publish();
    });
}

void Simulator::publish() {
    constexpr auto replace = json::error_handler_t::replace;
    json v = view();
    std::string text = v.dump(-1, ' ', false, replace);
    Probe::instance().clearRecords();  // the listener has seen them; the records would only pile up
    if (text == lastView_) {
        changedAtMs_ = 0;
        return;
    }
    lastView_ = std::move(text);
    const std::int64_t now = wallClockMs();
    v["sequence"] = ++sequence_;
    v["changedAtMs"] = changedAtMs_ ? changedAtMs_ : now;
    v["publishedAtMs"] = now;
    v["tick"] = ticks_;
    hub_.publishSnapshot(v.dump(-1, ' ', false, replace));
    changedAtMs_ = 0;
}

}  // namespace cab::host
