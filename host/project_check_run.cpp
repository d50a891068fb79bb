#include "host/project_check_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>

#include <nlohmann/json.hpp>

#include "host/page_view.h"
#include "host/station.h"
#include "platform/automation/probe.h"
#include "platform/controls/alarm_info.h"
#include "platform/errorlog/error_log.h"
#include "platform/os/library_loader.h"
#include "platform/os/message_box.h"
#include "platform/os/screen_metrics.h"

namespace cab::host {
namespace {

// A child's answer larger than this is cut off; MaxEventsPerRun keeps real ones far below it.
constexpr std::size_t MaxAnswerBytes = std::size_t{16} << 20;
constexpr unsigned RunSeconds = 60;

// The page's own calls that tell what a report is about; the error log's and the class registry's
// calls come between a failing statement and its report.
bool tellsTheConcern(const CallRecord& r) {
    return r.component != "ErrorLog" && r.component != "ClassRegistry" && r.component != "MessageBox";
}

std::string concernOf(const CallRecord& r) {
    if ((r.component == "VariableAccess" || r.call() == "RuntimeService.MapPath") && !r.args.empty()) {
        // The record describes a text argument in quotes.
        const std::string& name = r.args.front().value;
        return name.size() >= 2 && name.front() == '"' && name.back() == '"' ? name.substr(1, name.size() - 2)
                                                                             : name;
    }
    return r.call();
}

std::string procedureOfBox(const std::string& text) {
    if (text.starts_with("Picture '")) return "LadeBild";
    if (text.starts_with("File '")) return "LoadIniString";
    return {};
}

class Collector {
  public:
    Collector() {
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
        os::setMessageBoxHandler([this](const std::string& text) {
            add(PageEvent{PageEvent::Kind::MessageBox, phase, procedureOfBox(text), 0, text, concern_});
        });
    }
    ~Collector() {
        Probe::instance().setListener(nullptr);
        Probe::instance().setRecording(false);
        errlog::ErrorLogBook::instance().setListener(nullptr);
        os::setMessageBoxHandler(nullptr);
    }
    Collector(const Collector&) = delete;
    Collector& operator=(const Collector&) = delete;

    std::string phase;
    PageRunResult result;

  private:
    void add(PageEvent event) {
        concern_.clear();  // a later report without a call of its own concerns nothing named
        if (result.events.size() < MaxEventsPerRun)
            result.events.push_back(std::move(event));
        else
            ++result.eventsLeftOut;
    }

    std::string concern_;
};

void setIfHeld(Station& station, const char* variable, int value) {
    if (value != 0 && station.runtime.defined(variable))
        (void)station.runtime.assign(variable, Variant::i2(static_cast<std::int16_t>(value)));
}

int pixels(float twips) {
    const float perPixel = os::screenMetrics().twipsPerPixelX;
    return static_cast<int>(std::lround(twips / (perPixel > 0 ? perPixel : 15.0f)));
}

// Where the strip lays itself out in the page as it is shown, with an alarm and the test step in view.
std::optional<StripPlacement> stripOf(const fw::UserControl& page) {
    ctl::AlarmInfo* info = childrenOf(page).alarmInfo;
    if (!info) return std::nullopt;
    const ctl::StripLayout probeLayout = ctl::layOutStrip(
        {info->rect(), info->design(), info->font().size, fw::windowSize(info->parentWindow()), 1, true, 1});
    const fw::Rect& box = probeLayout.box;
    StripPlacement s{pixels(box.left),
                     pixels(box.top),
                     pixels(box.width),
                     pixels(box.height),
                     pixels(page.width()),
                     pixels(page.height()),
                     0};
    for (const ctl::StripCell& c : probeLayout.cells) {
        const bool inside = c.box.left >= box.left - 0.5f && c.box.top >= box.top - 0.5f &&
                            c.box.left + c.box.width <= box.left + box.width + 0.5f &&
                            c.box.top + c.box.height <= box.top + box.height + 0.5f;
        s.cellsOutside += inside ? 0 : 1;
    }
    return s;
}

PageRunResult runHere(const Project& project, int machine, int resolution) {
    Station station;
    station.load(project);
    setIfHeld(station, "Ch-1.intern<.aktuelle_maschine>", machine);
    setIfHeld(station, "parameter<.aufloesung>", resolution);
    Collector collector;
    Ref<fw::UserControl> page;
    collector.phase = "start-up";
    if (const HResult hr = station.createPage(page); hr.failed()) {
        const std::string& why = os::lastResolverError();
        collector.result.failure =
            "the page cannot be created (" + std::to_string(hr.code) + ")" + (why.empty() ? "" : ": " + why);
        return std::move(collector.result);
    }
    collector.phase = "show";
    (void)page->show();
    collector.result.strip = stripOf(*page);
    collector.phase = "timer tick";
    station.loop.advance(1000);
    collector.phase = "shutdown";
    (void)page->terminate();
    page = nullptr;
    return std::move(collector.result);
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
    nlohmann::json strip = nullptr;
    if (r.strip)
        strip = {r.strip->left,      r.strip->top,        r.strip->width,       r.strip->height,
                 r.strip->pageWidth, r.strip->pageHeight, r.strip->cellsOutside};
    return {{"events", events}, {"left", r.eventsLeftOut}, {"failure", r.failure}, {"strip", strip}};
}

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

void writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

PageRunResult runPageForCheck(const Project& project, int machine, int resolution) {
    PageRunResult failed;
    int fds[2];
    if (::pipe(fds) != 0) {
        failed.failure = std::string("no pipe to run the page in: ") + std::strerror(errno);
        return failed;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        failed.failure = std::string("no process to run the page in: ") + std::strerror(errno);
        ::close(fds[0]);
        ::close(fds[1]);
        return failed;
    }
    if (child == 0) {
        // A station of its own for each run, as every station starts afresh: the page library's
        // module state of one run must not carry into the next.
        ::close(fds[0]);
        ::alarm(RunSeconds);
        int code = 0;
        try {
            writeAll(fds[1], toJson(runHere(project, machine, resolution))
                                 .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        } catch (const std::exception& e) {
            writeAll(fds[1], nlohmann::json{{"events", nlohmann::json::array()},
                                            {"left", 0},
                                            {"failure", std::string("the run failed: ") + e.what()}}
                                 .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
            code = 1;
        }
        ::close(fds[1]);
        // _exit: the parent's buffered output and its exit handlers are not the child's to run.
        ::_exit(code);
    }
    ::close(fds[1]);
    std::string answer;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (answer.size() < MaxAnswerBytes) answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        failed.failure = signal == SIGALRM
                             ? "the page did not finish within " + std::to_string(RunSeconds) + " s"
                             : std::string("the page crashed (") + ::strsignal(signal) + ")";
        return failed;
    }
    try {
        return fromJson(nlohmann::json::parse(answer));
    } catch (const std::exception&) {
        failed.failure = "the run gave no readable answer";
        return failed;
    }
}

}  // namespace cab::host
