/*
 * Acts on a footer key by its number: keys 1 and 2 write values to the runtime and then open a
 * screen, and key 3 drives the alarm test. The first click on key 3 starts the test at step 1,
 * later clicks advance it, and a click on the last step ends it. The limit, TestAnzahl, is
 * refreshed by Timer_Timer and so can change during a test.
 */
#include "control/cabinet.h"
#include "platform/automation/coerce.h"
#include "platform/automation/whole_number.h"
#include "services/guard.h"
#include "services/runtime_access.h"

namespace cab {

void Cabinet::Fußzeile_TasteClick(std::int16_t& Taste) {
    using namespace MGlobal;
    Guard g{"Fußzeile_TasteClick"};
    const std::int16_t key = Taste;

    switch (key) {
        case 1:  // help for the alarm the header last reported
            // Header_Highalarm stored both values; they are written before the screen is opened.
            g.run([&] { SetValue("Ch-1.intern<.hilfe_fehler>", Variant::refI2(&HilfeFehler)); });
            g.run([&] { SetValue("Ch-1.intern<.aktuelle_maschine>", Variant::refI2(&HilfeMaschine)); });
            g.run([&] { OpenScreen(1101); });
            break;
        case 2:  // change of screen; in the alarm test the page names itself
            if (TestModus != 0) {
                g.run([&] { SetValue("Ch-1.intern<.bildname>", Variant::refText(&OcxName)); });
                g.run([&] { OpenScreen(1102); });
            } else {
                g.run([&] { SetValue("Ch-1.intern<.bildname>", Variant::text("")); });
                g.run([&] { OpenScreen(1102); });
            }
            break;
        case 3:  // the alarm test: start, next step, end
            if (TestModus == 0) {
                g.run([&] { setHeaderTest(true); });
                g.run([&] { TestModus = VariantTrue; });
                g.run([&] { TestSchritt = 1; });
                g.run([&] { setAlarmInfoTest(true); });
            } else if (TestSchritt < TestAnzahl) {
                // While TestAnzahl stays 3, the first click starts at step 1, the next two reach 2
                // and 3, and the fourth ends the test.
                g.run([&] { TestSchritt = Integer(Integer(TestSchritt) + 1); });
                g.run([&] { setHeaderTest(true); });
                g.run([&] { callNextTestStep(); });
            } else {
                // TestSchritt keeps its last value here; the next start sets it back to 1.
                g.run([&] { setHeaderTest(false); });
                g.run([&] { TestModus = VariantFalse; });
                g.run([&] { setAlarmInfoTest(false); });
            }
            break;
        default:  // every other key belongs to someone else
            break;
    }
}

}  // namespace cab
