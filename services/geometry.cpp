/*
 * Turns the configured screen width into scale factors held in the module state, then uses them to
 * place and font one control at a time. HoleAufloesung has to run before PosObjekt, which reads
 * Aufloesung, both factors and the twips per pixel from that state. The steps run through a Guard
 * one by one, so after a reported failure the next step works with whatever value its inputs still
 * hold.
 */
#include "services/geometry.h"

#include <cmath>
#include <string>

#include "platform/automation/coerce.h"
#include "platform/automation/late_binding.h"
#include "platform/automation/references.h"
#include "platform/automation/whole_number.h"
#include "platform/os/screen_metrics.h"
#include "platform/text/letter_case.h"
#include "services/guard.h"
#include "services/module_state.h"
#include "services/runtime_access.h"

namespace cab::MGlobal {
namespace {

// Floating-point division as the page's arithmetic does it: by zero fails (11, or 6 for 0 / 0).
double divide(double a, double b) {
    if (b == 0) throw Failure::automation(a == 0 ? err::Overflow : err::DivisionByZero);
    return a / b;
}

// The bound lies just below the largest float, so the cast stays in range. Infinity and NaN fail
// with the same overflow.
float toSingleChecked(double v) {
    if (!std::isfinite(v) || std::fabs(v) > 3.402823466e38) throw Failure::automation(err::Overflow);
    return static_cast<float>(v);
}

// The height of a standard screen of width `width`; other widths are taken as 4:3 screens.
double screenHeightFor(std::int16_t width) {
    // 1280 needs its own case because that screen is 5:4: the 4:3 rule would give 960, not 1024. A
    // width of 1152 takes the default and gives 864.
    switch (width) {
        case 800:
            return 600;
        case 1024:
            return 768;
        case 1280:
            return 1024;
        default:
            return width * 3.0 / 4.0;
    }
}

Variant get(Dispatch* object, const char* member) {
    return callByName(object, member, InvokeKind::PropertyGet);
}
void put(Dispatch* object, const char* member, Variant value) {
    callByName(object, member, InvokeKind::PropertyPut, std::move(value));
}

}  // namespace

void HoleAufloesung(std::int16_t& BasisBreite) {
    Guard g{"HoleAufloesung"};
    ModuleState& m = state();
    std::int16_t BasisHoehe = 0;
    g.run([&] {
        // Any other design width leaves BasisHoehe at 0. The division for FaktorY then fails and
        // is reported, and FaktorY keeps its former value.
        if (BasisBreite == 800)
            BasisHoehe = 600;
        else if (BasisBreite == 1024)
            BasisHoehe = 768;
        else if (BasisBreite == 1280)
            BasisHoehe = 1024;
    });
    // If the read fails, the former Aufloesung stays and still passes through the range test
    // below.
    g.run([&] { m.Aufloesung = asInteger(GetValue("parameter<.aufloesung>")); });
    // A width outside the range becomes the design width, not the nearest limit: with BasisBreite
    // 1280, both 640 and 1600 end as 1280.
    if (g.holds([&] { return m.Aufloesung > BasisBreite || m.Aufloesung < 800; })) {
        g.run([&] { m.Aufloesung = BasisBreite; });
    }
    g.run([&] { m.AufloesungText = std::to_string(m.Aufloesung); });
    g.run([&] { m.TwipsProPixelX = os::screenMetrics().twipsPerPixelX; });
    g.run([&] { m.TwipsProPixelY = os::screenMetrics().twipsPerPixelY; });
    // The two factors can differ: 1024 on a design width of 1280 gives FaktorX 1024 / 1280 = 0.8
    // but FaktorY 768 / 1024 = 0.75.
    g.run([&] { m.FaktorX = toSingleChecked(divide(m.Aufloesung, BasisBreite)); });
    // Only the three standard widths are settled; a width between them gets the factor of a 4:3
    // screen of that width rather than a page without height.
    g.run([&] { m.FaktorY = toSingleChecked(divide(screenHeightFor(m.Aufloesung), BasisHoehe)); });
    g.run([&] { m.Arabisch = toVariantBool(asBoolean(GetValue("Ch-1.param_client<.arabisch>"))); });
}

void PosObjekt(Ref<Dispatch>& Objekt, float& Hoehe, float& Links, float& Oben, float& Breite,
               std::int16_t& SchriftAnpassen, std::int16_t& MinSchrift, std::int16_t& BasisBreite,
               std::int16_t& BasisTwipsX, std::int16_t& BasisTwipsY, std::int16_t& FesteAusrichtung) {
    Guard g{"PosObjekt"};
    ModuleState& m = state();
    // Borrowed pointer: the caller's reference keeps the control alive, so that reference may be
    // released only after the last use of o.
    Dispatch* o = Objekt.get();
    float KorrekturX = 0;
    float KorrekturY = 0;
    std::int16_t Schriftgroesse = 0;

    // Dividing by this value turns design twips into screen pixels and corrects for a different
    // twips size: 15 on both sides gives 15, while 12 on the screen against 15 gives 9.6. If it
    // fails it stays 0, and scaling on that axis then fails too, leaving the control's value as it
    // was.
    g.run([&] { KorrekturX = toSingleChecked(divide(m.TwipsProPixelX * m.TwipsProPixelX, BasisTwipsX)); });
    g.run([&] { KorrekturY = toSingleChecked(divide(m.TwipsProPixelY * m.TwipsProPixelY, BasisTwipsY)); });

    if (g.holds([&] { return SchriftAnpassen == -1; })) {
        auto fontSize = [&] { return asDouble(get(asDispatch(get(o, "Font")), "Size")); };
        g.run([&] { Schriftgroesse = asInteger(Variant::r8(fontSize())); });
        // MinSchrift counts only for a scaled size; at the design width the control's own size is
        // used even if it is smaller. Size 12 with FaktorY 0.75 gives 9, which a MinSchrift of 10
        // raises to 10.
        if (g.holds([&] { return m.Aufloesung != BasisBreite; })) {
            g.run([&] {
                Schriftgroesse =
                    Integer::checked(static_cast<std::int64_t>(std::floor(m.FaktorY * fontSize())));
            });
            if (g.holds([&] { return Schriftgroesse < MinSchrift; }))
                g.run([&] { Schriftgroesse = MinSchrift; });
        }
        // This control type takes its size as the name of a font class, such as LSU9 for 9,
        // instead of through its Font object.
        if (g.holds([&] { return o && upperCase(o->typeName()) == "VWSINDEX"; })) {
            g.run([&] { put(o, "FontClass", Variant::text("LSU" + std::to_string(Schriftgroesse))); });
            if (g.holds([&] { return FesteAusrichtung == 0 && m.Arabisch != 0; })) {
                // The range test keeps the shift from being applied twice: 1 becomes 4, and a
                // later call leaves 4 alone.
                if (g.holds([&] {
                        const std::int32_t a = asLong(get(o, "Alignment"));
                        return a >= 0 && a <= 2;
                    })) {
                    g.run([&] { put(o, "Alignment", Variant::i4(asLong(get(o, "Alignment")) + 3)); });
                }
            }
        } else {
            g.run([&] { put(asDispatch(get(o, "Font")), "Size", Variant::r8(Schriftgroesse)); });
        }
    }

    auto place = [&](const char* member, float given, float faktor, float korrektur, float twipsProPixel) {
        if (given != 0) {
            g.run([&] { put(o, member, Variant::r4(given)); });
        } else if (m.Aufloesung != BasisBreite) {
            // Rounds down to whole pixels before going back to twips. A Height of 1010 with factor
            // 0.75 and 15 twips gives 757.5 / 15 = 50.5, so 50 pixels, or 750 twips.
            g.run([&] {
                const float current = asSingle(get(o, member));
                const float scaled = toSingleChecked(divide(current * faktor, korrektur));
                put(o, member, Variant::r4(toSingleChecked(std::floor(scaled) * twipsProPixel)));
            });
        }
    };
    place("Height", Hoehe, m.FaktorY, KorrekturY, m.TwipsProPixelY);
    place("Left", Links, m.FaktorX, KorrekturX, m.TwipsProPixelX);
    place("Top", Oben, m.FaktorY, KorrekturY, m.TwipsProPixelY);
    place("Width", Breite, m.FaktorX, KorrekturX, m.TwipsProPixelX);

    setNothing(Objekt);
}

}  // namespace cab::MGlobal
