#include "host/life.h"

#include "host/station.h"
#include "host/trace.h"
#include "platform/errorlog/error_log.h"
#include "platform/os/message_box.h"
#include "platform/probe/probe.h"

namespace cab::host {

int runLife(const LifeOptions& options, std::ostream& out, std::ostream& err) {
    ProjectError error;
    const auto project = loadProject(options.project, error);
    if (!project) {
        err << "cabinet: " << error.message << "\n";
        return 2;
    }
    Station station;
    station.load(*project);
    errlog::ErrorLogBook::instance().setFolder(defaultLogFolder());

    auto step = [&](const std::string& what) {
        if (options.json) out << "{\"step\":\"" << what << "\"}\n";
        else out << "== " << what << "\n";
    };
    Probe& probe = Probe::instance();
    probe.setRecording(true);
    probe.setListener([&](const CallRecord& r) { out << (options.json ? traceJson(r) : traceText(r)) << "\n"; });
    errlog::ErrorLogBook::instance().setListener([&](const errlog::Report& r) {
        if (options.json) out << reportJson(r) << "\n";
        else out << "!! report " << r.number << " " << r.description << " (" << r.procedure << ")\n";
    });
    os::setMessageBoxHandler([&](const std::string& text) {
        if (!options.json) out << "!! message box: " << text << "\n";
    });

    step("create");
    Ref<fw::UserControl> page;
    if (const HResult hr = station.createPage(page); hr.failed()) {
        err << "cabinet: the page cannot be created (" << hr.code << ")\n";
        return 2;
    }
    step("show");
    (void)page->show();
    for (int i = 1; i <= options.ticks; ++i) {
        step("tick " + std::to_string(i));
        station.loop.advance(1000);
    }
    step("resize");
    (void)page->resize(1000, 1000);
    step("paint");
    (void)page->paint();
    step("terminate");
    (void)page->terminate();
    page = nullptr;

    probe.setListener(nullptr);
    errlog::ErrorLogBook::instance().setListener(nullptr);
    os::setMessageBoxHandler(nullptr);
    return 0;
}

}  // namespace cab::host
