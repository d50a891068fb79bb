/*
 * Puts the process-wide services into a known state for one test and clears them afterwards. The
 * constructor resets the probe, registers the classes and installs its own loop and message box
 * handler; a test then runs code, and calls and reports read back what was recorded. Since these
 * services are shared, two stations must not be alive at the same time.
 */
#include "tests/support/station.h"

#include "platform/controls/register_controls.h"
#include "platform/framework/standard_controls.h"
#include "platform/os/class_registry.h"
#include "platform/os/message_box.h"
#include "platform/os/screen_metrics.h"

namespace cab::test {

Station::Station() {
    Probe::instance().reset();
    Probe::instance().setRecording(true);
    // Clearing comes before the registrations below, which would otherwise be lost.
    os::ClassRegistry::instance().clear();
    fw::registerStandardControls();
    ctl::registerControls();
    errlog::registerErrorLog();
    errlog::ErrorLogBook::instance().clear();
    errlog::ErrorLogBook::instance().setFolder({});
    runtime.registerClasses();
    os::screenMetrics() = os::ScreenMetrics{};
    fw::UiLoop::install(&loop);
    // The handler captures this, so the destructor has to take it out before messageBoxes is gone.
    os::setMessageBoxHandler([this](const std::string& text) { messageBoxes.push_back(text); });
}

Station::~Station() {
    os::setMessageBoxHandler(nullptr);
    fw::UiLoop::install(nullptr);
    os::ClassRegistry::instance().clear();
    Probe::instance().reset();
}

void Station::defineLineVariables() {
    // The qualifier is needed: inside the class the plain name finds this member, which takes no
    // argument.
    test::defineLineVariables(runtime);
}

void defineLineVariables(rt::SimulatedRuntime& runtime) {
    runtime.define("Ch-1.intern<.ocxname>", Variant::text(""));
    runtime.define("parameter<.liniendisplay>", Variant::boolean(false));
    runtime.define("Ch-1.intern<.aktuelle_maschine>", Variant::i2(1));
    runtime.define("parameter<.bde_manueller_stillstand>", Variant::boolean(false));
    runtime.define("parameter<.maschinenanzahl>", Variant::i2(5));
    // One name for each of the five machines counted above.
    for (int i = 1; i <= 5; ++i)
        runtime.define("parameter<.maschinenbez_" + std::to_string(i) + ">",
                       Variant::text("Machine " + std::to_string(i)));
    runtime.define("Ch-1.param_client<.hinter_detail>", Variant::boolean(false));
    runtime.define("parameter<.aufloesung>", Variant::i2(1280));
    runtime.define("Ch-1.param_client<.arabisch>", Variant::boolean(false));
    runtime.define("Ch-1.int_linie<.li_a_bits>", Variant::i2(0));
    runtime.define("Ch-1.intern<.hilfe_fehler>", Variant::i2(0));
    runtime.define("Ch-1.intern<.bildname>", Variant::text(""));
}

std::vector<CallRecord> Station::calls(std::string_view component, std::string_view member) const {
    std::vector<CallRecord> out;
    for (CallRecord& r : Probe::instance().records())
        if (r.component == component && (member.empty() || r.member == member)) out.push_back(std::move(r));
    return out;
}

const std::deque<errlog::Report>& Station::reports() const {
    return errlog::ErrorLogBook::instance().reports();
}

void Station::fail(std::string call, std::int32_t number, int times, std::optional<std::string> firstArg) {
    // FaultRule takes the first argument before the number, unlike the parameters here; without
    // one the rule is not narrowed by argument.
    Probe::instance().failCall(FaultRule{std::move(call), std::move(firstArg), number, times});
}

}  // namespace cab::test
