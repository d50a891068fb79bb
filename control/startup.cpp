/*
 * Prepares the page before it is shown: it reads the page's name and settings from the runtime
 * into the state fields, sizes the page, places the footer, header and caption by the scale
 * factors, and colours the background. UserControl_Show, Timer_Timer and the key handler work from
 * these fields later. Each read is a guarded statement of its own, so a failed one leaves its
 * field at the value it had.
 */
#include <string>

#include "control/cabinet.h"
#include "control/child_members.h"
#include "platform/automation/coerce.h"
#include "platform/automation/late_binding.h"
#include "services/geometry.h"
#include "services/guard.h"
#include "services/module_state.h"
#include "services/own_name.h"
#include "services/runtime_access.h"

namespace cab {

void Cabinet::UserControl_Initialize() {
    using namespace MGlobal;
    Guard g{"UserControl_Initialize"};
    ModuleState& m = state();

    // Comes first because the next statement publishes the name, and UserControl_Show builds its
    // file paths from it.
    g.run([&] { OcxName = HoleOCXNamen(); });
    g.run([&] { SetValue("Ch-1.intern<.ocxname>", Variant::refText(&OcxName)); });
    g.run([&] { LinienDisplay = toVariantBool(asBoolean(GetValue("parameter<.liniendisplay>"))); });
    g.run([&] { HilfeFehler = 0; });
    g.run([&] { setKeyTextNr(1, 10000); });
    g.run([&] { setKeyTextNr(2, 10000); });
    // Selects the ini section and the key texts in UserControl_Show.
    g.run([&] { AktuelleMaschine = asByte(GetValue("Ch-1.intern<.aktuelle_maschine>")); });
    g.run([&] {
        BdeManuellerStillstand = toVariantBool(asBoolean(GetValue("parameter<.bde_manueller_stillstand>")));
    });
    g.run([&] { Maschinenanzahl = asByte(GetValue("parameter<.maschinenanzahl>")); });

    // The bound is taken once, when the loop starts; each pass is one statement.
    const std::int16_t last = Maschinenanzahl;
    for (std::int16_t i = 1; i <= last; ++i) {
        g.run([&] {
            Variant value = GetValue("parameter<.maschinenbez_" + std::to_string(i) + ">");
            // Only five slots exist: with a count of 7, passes 6 and 7 fail here and are reported,
            // while the first five names stay stored.
            std::string& slot = MaschinenBez(i);
            slot = asText(value);
        });
    }

    std::int16_t designWidth = 1280;
    // The sizes and positions below read FaktorX and FaktorY only after this call.
    g.run([&] { HoleAufloesung(designWidth); });
    g.run([&] { throwIfFailed(putHeight(15360.0f * m.FaktorY), "Height"); });
    g.run([&] { throwIfFailed(putWidth(19200.0f * m.FaktorX), "Width"); });
    g.run([&] { HinterDetail = toVariantBool(asBoolean(GetValue("Ch-1.param_client<.hinter_detail>"))); });
    g.run([&] { HintergrundFarbe = HinterDetail == VariantTrue ? 0xAAAAAA : 0; });

    // The child is looked up inside the guarded statement, so a missing one loses only its own
    // placement and the others are still placed.
    auto place = [&](std::string_view name, float height, float top, float width, std::int16_t adaptFont) {
        g.run([&] {
            Ref<Dispatch> objekt(child(name));
            float left = 0;
            std::int16_t minFont = 8, baseWidth = 1280, baseTwipsX = 15, baseTwipsY = 15, fixedAlignment = 0;
            PosObjekt(objekt, height, left, top, width, adaptFont, minFont, baseWidth, baseTwipsX, baseTwipsY,
                      fixedAlignment);
        });
    };
    // At factor 1 the footer spans 13740 to 15360, which is exactly the bottom edge of the page.
    place(page::Fusszeile, 1620.0f * m.FaktorY, 13740.0f * m.FaktorY, 19200.0f * m.FaktorX, 0);
    place(page::Header, 1560.0f * m.FaktorY, 0, 19200.0f * m.FaktorX, 0);
    place(page::Ueberschrift, 0, 0, 0, -1);

    g.run([&] { throwIfFailed(putBackColor(HintergrundFarbe), "BackColor"); });
    g.run([&] {
        putProperty(child(page::Ueberschrift), page::ueberschrift::Background, "Background",
                    Variant::refI4(&HintergrundFarbe));
    });
}

}  // namespace cab
