/*
 * Registers the control classes, the error log and the page library, then creates pages through
 * the class registry. load comes before createPage, whose page runs its start-up at once and so
 * sees only the variables defined by then. A failed library registration is remembered rather than
 * thrown, and whyCreationFailed adds it to the resolver's own message.
 */
#include "host/station.h"

#include <cstdlib>

#include "host/library_setup.h"
#include "packaging/class_ids.h"
#include "platform/controls/register_controls.h"
#include "platform/errorlog/error_log.h"
#include "platform/framework/standard_controls.h"
#include "platform/os/class_registry.h"
#include "platform/os/library_loader.h"
#include "platform/os/profile_reader.h"

namespace cab::host {

std::filesystem::path defaultLogFolder() {
    // Each variable counts only when set and not empty; with none of the three, the log goes to a
    // folder relative to the working directory.
    if (const char* dir = std::getenv("CABINET_LOG_DIR"); dir && *dir) return dir;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state)
        return std::filesystem::path(state) / "cabinet";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "state" / "cabinet";
    return "cabinet-log";
}

Station::Station(fw::UiLoop::ClockMode clock) : loop(clock) {
    fw::UiLoop::install(&loop);
    fw::registerStandardControls();
    ctl::registerControls();
    errlog::registerErrorLog();
    runtime.registerClasses();
    // The page comes from its library, found through the registry as a station finds it.
    os::ClassRegistry::instance().setResolver(os::registryResolver());
    std::error_code ec;
    std::filesystem::path library = defaultLibraryPath();
    if (const auto absolute = std::filesystem::absolute(library, ec); !ec) library = absolute;
    std::string error;
    const HResult hr = ensureRegistered(library, error);
    registration_ = hr;
    if (hr.failed())
        registrationProblem_ = "the page library was not registered at start-up: " +
                               registrationFailure(library, false, hr, error);
}

Station::~Station() {
    // The installed pointer is to the `loop` member, which dies with this object, so it is taken
    // back first.
    fw::UiLoop::install(nullptr);
}

void Station::load(const Project& project) {
    // The page reads its INI files in the code page of the station they were written on.
    os::setAnsiCodePage(project.codePageName);
    runtime.setProjectFolder(project.folder);
    for (const auto& v : project.variables) runtime.define(v.name, v.value);
}

std::string Station::whyCreationFailed() const {
    std::string why = os::lastResolverError();
    if (registration_.failed()) why += (why.empty() ? "" : "; ") + registrationProblem_;
    return why;
}

// `page` is assigned only on success. The casts are not checked at run time: the class behind
// CLSID_Cabinet has to be a fw::UserControl.
HResult Station::createPage(Ref<fw::UserControl>& page) {
    Ref<Unknown> object;
    const HResult hr = os::createInstance(packaging::CLSID_Cabinet, IID_IDispatch, object);
    if (hr.failed()) return hr;
    // The framework's own view of the control it created.
    page = Ref<fw::UserControl>(static_cast<fw::UserControl*>(static_cast<Dispatch*>(object.get())));
    return hr::Ok;
}

}  // namespace cab::host
