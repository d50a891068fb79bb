/*
 * Runs a scenario's pages on a Windows station. Each page is created by class identity in its own
 * container while the station notes the child objects made along the way; the page then keeps
 * those under their names for lookup. A failed library registration does not throw but stays as
 * text that the station reports later.
 */
#include "host/windows/scenario_station_windows.h"

#include <map>
#include <stdexcept>

#include "host/windows/page_container.h"
#include "packaging/class_ids.h"
#include "platform/controls/alarm_info_ids.h"
#include "platform/controls/caption_ids.h"
#include "platform/controls/footer_ids.h"
#include "platform/controls/header_ids.h"
#include "platform/os/profile_reader.h"

namespace cab::host {
namespace {

// The page's children by their names on the page, as the system made them for it.
const std::pair<const char*, const Guid*> ChildClasses[] = {
    {"Fußzeile", &ctl::CLSID_Footer},
    {"Header", &ctl::CLSID_Header},
    {"Überschrift", &ctl::CLSID_Caption},
    {"VWAlarmInfo", &ctl::CLSID_AlarmInfo},
};

// Holds its children as plain pointers without references, so they are valid only while the
// control lives.
class WindowsPage final : public ScenarioPage {
  public:
    explicit WindowsPage(WindowsStation& station) : station_(station) {}
    ~WindowsPage() override { container_.close(); }

    HResult create() {
        // Emptied first, so that a child of an earlier page is not taken for one of this page, and
        // again below, so that the station keeps no pointers that outlive it.
        station_.forgetMade();
        const HResult hr = container_.create(packaging::CLSID_Cabinet);
        // A class that was not made gets no entry, and of several objects of one class the last
        // made counts.
        for (const auto& [name, clsid] : ChildClasses)
            if (Dispatch* made = station_.madeLast(*clsid)) children_[name] = made;
        station_.forgetMade();
        return hr;
    }

    void show() override { (void)container_.show(); }
    void paint() override { (void)container_.paint(); }
    void resize(float width, float height) override { (void)container_.resize(width, height); }
    void terminate() override {
        // Forgotten before the close, which may end the children; child then returns null.
        children_.clear();
        container_.close();
    }
    [[nodiscard]] Dispatch* child(std::string_view name) const override {
        // The match is exact, byte for byte: "header" does not find "Header".
        auto it = children_.find(std::string(name));
        return it == children_.end() ? nullptr : it->second;
    }

  private:
    WindowsStation& station_;
    PageContainer container_;
    std::map<std::string, Dispatch*> children_;  // held by the page's own references
};

}  // namespace

WindowsScenarioStation::WindowsScenarioStation(const std::string& pageLibrary) {
    std::string error;
    if (const HResult hr = station_.registerLibrary(pageLibrary, error); hr.failed())
        problem_ = "the page library was not registered at start-up: " + error;
}

void WindowsScenarioStation::load(const Project& project) {
    // The system reads INI files in its own ANSI code page: a project written in another one reads as
    // the station's system reads it.
    try {
        // A code page name that is rejected does not stop the load; folder and variables are still
        // set.
        os::setAnsiCodePage(project.codePageName);
    } catch (const std::invalid_argument&) {
    }
    station_.runtime.setProjectFolder(project.folder);
    for (const auto& v : project.variables) station_.runtime.define(v.name, v.value);
}

HResult WindowsScenarioStation::createPage(std::unique_ptr<ScenarioPage>& page) {
    auto made = std::make_unique<WindowsPage>(station_);
    // On failure the local page is destroyed, which closes whatever was created, and the caller's
    // pointer stays as it was.
    const HResult hr = made->create();
    if (hr.failed()) return hr;
    page = std::move(made);
    return hr::Ok;
}

}  // namespace cab::host
