#include "host/station.h"

#include <cstdlib>

#include "host/library_setup.h"
#include "packaging/class_ids.h"
#include "platform/controls/register_controls.h"
#include "platform/errorlog/error_log.h"
#include "platform/framework/timer.h"
#include "platform/os/class_registry.h"
#include "platform/os/library_loader.h"

namespace cab::host {

std::filesystem::path defaultLogFolder() {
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
    // The page comes from its library, found through the registry as a station finds it. A failed
    // registration is kept to be told: the page may still come from an older one.
    os::ClassRegistry::instance().setResolver(os::registryResolver());
    registration_ = ensureRegistered(defaultLibraryPath(), registrationError_);
    if (registration_.ok()) registrationError_.clear();
}

Station::~Station() {
    fw::UiLoop::install(nullptr);
}

void Station::load(const Project& project) {
    runtime.setProjectFolder(project.folder);
    for (const auto& v : project.variables) runtime.define(v.name, v.value);
}

std::string Station::whyCreationFailed() const {
    std::string why = os::lastResolverError();
    if (registration_.failed())
        why += (why.empty() ? "" : "; ") + std::string("the page library could not be registered: ") +
               registrationError_;
    return why;
}

HResult Station::createPage(Ref<fw::UserControl>& page) {
    Ref<Unknown> object;
    const HResult hr = os::createInstance(packaging::CLSID_Cabinet, IID_IDispatch, object);
    if (hr.failed()) return hr;
    // The framework's own view of the control it created.
    page = Ref<fw::UserControl>(static_cast<fw::UserControl*>(static_cast<Dispatch*>(object.get())));
    return hr::Ok;
}

}  // namespace cab::host
