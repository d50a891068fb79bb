/*
 * Dresses the page when it is shown: first the background picture, then the footer keys from the
 * page's ini file, then fixed settings that override the loop, and last the alarm control and the
 * timer. It relies on OcxName, AktuelleMaschine and BdeManuellerStillstand, which
 * UserControl_Initialize fills.
 */
#include <string>

#include "control/cabinet.h"
#include "control/child_members.h"
#include "platform/automation/late_binding.h"
#include "services/guard.h"
#include "services/ini_reading.h"
#include "services/module_state.h"
#include "services/picture_loading.h"

namespace cab {

void Cabinet::UserControl_Show() {
    using namespace MService;
    Guard g{"UserControl_Show"};
    const MGlobal::ModuleState& m = MGlobal::state();

    g.run([&] {
        std::string bitmap = OcxName + "\\" + OcxName + ".bmp";
        throwIfFailed(putPicture(MGlobal::LadeBild(bitmap)), "Picture");
    });

    const std::string iniFile = OcxName + "\\" + OcxName + ".ini";
    for (std::int16_t k = 1; k <= 10; ++k) {
        // Key 3 serves the alarm test: its text and picture are set after the loop, and
        // Timer_Timer switches it.
        if (k == 3) continue;
        const std::string entry = "F" + std::to_string(k);
        // Starts false for each key, so a failed ini read counts as not offered.
        bool offered = false;
        g.run([&] {
            offered = LoadIniBoolean("Machine" + std::to_string(AktuelleMaschine), entry, iniFile,
                                     VariantTrue, VariantFalse);
        });
        if (offered) {
            // Keys 1 and 2 are switched only by the header's events.
            if (k != 1 && k != 2) g.run([&] { setKeyEnabled(static_cast<std::uint8_t>(k), true); });
            if (!(k == 6 && BdeManuellerStillstand == VariantFalse)) {
                g.run([&] {
                    setKeyPicture(static_cast<std::uint8_t>(k),
                                  LoadIniString("Footer", entry, iniFile, VariantTrue, VariantFalse));
                });
            }
        }
        g.run([&] {
            // Machine 2, key 4 gives 1000 + 200 + 4 = 1204.
            setKeyTextNr(static_cast<std::uint8_t>(k), checkedTextNumber(1000 + 100 * AktuelleMaschine + k));
        });
    }

    // Must follow the loop, which has just given keys 1 and 2 a number of their machine.
    g.run([&] { setKeyTextNr(1, 10000); });
    g.run([&] { setKeyTextNr(2, 10000); });
    g.run([&] { setKeyTextNr(3, 10000); });
    g.run([&] { setKeyPicture(3, "Standard\\F_FollowUpMalFunction_" + m.AufloesungText + ".gif"); });
    g.run([&] { setKeyPicture(11, "Standard\\F_Exit_" + m.AufloesungText + ".gif"); });
    // Takes back what the loop may have switched on; the Timer_Timer call below decides about key
    // 6.
    g.run([&] { setKeyEnabled(6, false); });
    g.run([&] { setKeyEnabled(11, true); });
    g.run([&] { callMethod(child(page::VWAlarmInfo), page::alarminfo::Start, "Start"); });
    g.run([&] { Timer_Timer(); });
    g.run([&] { setTimerEnabled(true); });
}

}  // namespace cab
