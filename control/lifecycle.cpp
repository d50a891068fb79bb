/*
 * Keeps the page at its scaled size, passes painting on to the alarm control, and shuts the page
 * down.
 */
#include "control/cabinet.h"
#include "control/child_members.h"
#include "platform/automation/late_binding.h"
#include "services/err_message.h"
#include "services/guard.h"
#include "services/module_state.h"

namespace cab {

void Cabinet::UserControl_Resize() {
    Guard g{"UserControl_Resize"};
    const MGlobal::ModuleState& m = MGlobal::state();
    // Computed from the fixed design size, not the current one, so repeated resizes do not add up:
    // FaktorY 0.5 gives 7680 each time.
    g.run([&] { throwIfFailed(putHeight(15360.0f * m.FaktorY), "Height"); });
    g.run([&] { throwIfFailed(putWidth(19200.0f * m.FaktorX), "Width"); });
}

void Cabinet::UserControl_Paint() {
    Guard g{"UserControl_Paint"};
    g.run([&] {
        std::int32_t hdc = 0;
        throwIfFailed(getHDC(hdc), "hDC");
        (void)callMethod(child(page::VWAlarmInfo), page::alarminfo::Draw, "Draw", Variant::i4(hdc));
    });
}

void Cabinet::UserControl_Terminate() {
    Guard g{"UserControl_Terminate"};
    // Stopped before the error log is closed, so a failure here is reported first.
    g.run([&] { setTimerEnabled(false); });
    MGlobal::CloseErrorLog();
}

}  // namespace cab
