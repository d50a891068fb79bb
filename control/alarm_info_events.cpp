/*
 * Answers three events of the alarm control: it gives the page's window handle and name, supplies
 * a symbol's picture, and ends the alarm test, with each step guarded apart so that one failure
 * does not stop the rest.
 */
#include "control/cabinet.h"
#include "platform/automation/late_binding.h"
#include "platform/automation/references.h"
#include "platform/text/letter_case.h"
#include "platform/text/utf8.h"
#include "services/guard.h"
#include "services/picture_loading.h"

namespace cab {

void Cabinet::VWAlarmInfo_GetParentInfo(std::int32_t& Fenster, std::string& Name) {
    Guard g{"VWAlarmInfo_GetParentInfo"};
    g.run([&] {
        std::int32_t handle = 0;
        throwIfFailed(getHWnd(handle), "hWnd");
        Fenster = handle;
    });
    g.run([&] { Name = OcxName; });
}

void Cabinet::VWAlarmInfo_GetAlarmSymbol(std::string SymbolName, Ref<Dispatch>& Symbol) {
    Guard g{"VWAlarmInfo_GetAlarmSymbol"};
    // The kind of a symbol is the first of the name's last five characters: "xyzH.bmp" is an H symbol.
    g.run([&] {
        const std::string_view tail = lastCharacters(SymbolName, 5);
        // Timer_Timer subtracts this 1 from its alarm count when it decides on key 3, so one alarm
        // with an H symbol leaves key 3 off (1 - 1 = 0).
        if (upperCase(firstCharacters(tail, 1)) == "H") SymbolGesetzt = 1;
    });
    g.run([&] { setReference(Symbol, MGlobal::LadeBild(SymbolName)); });
}

void Cabinet::VWAlarmInfo_EndOfTestMode() {
    Guard g{"VWAlarmInfo_EndOfTestMode"};
    g.run([&] { setHeaderTest(false); });
    g.run([&] { TestModus = VariantFalse; });
    g.run([&] { setAlarmInfoTest(false); });
}

}  // namespace cab
