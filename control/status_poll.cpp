#include "control/cabinet.h"
#include "control/child_members.h"
#include "platform/automation/coerce.h"
#include "platform/automation/late_binding.h"
#include "platform/automation/whole_number.h"
#include "services/guard.h"
#include "services/runtime_access.h"

namespace cab {
namespace {
constexpr std::int32_t Grey = 0xC0C0C0;
constexpr std::int32_t Yellow = 0x00FFFF;
constexpr std::int32_t Red = 0x0000FF;
}  // namespace

void Cabinet::Timer_Timer() {
    using MGlobal::QueryState;
    Guard g{"Timer_Timer"};

    // Per run; the counts are one pair for every call, so a failed call leaves the previous ones.
    Integer firstSum = 0;
    Integer secondSum = 0;
    Integer lineFault = 0;
    bool key6Allowed = false;
    std::int32_t wanted = 0;
    Long first = 0;
    Long second = 0;

    // The footer as the page's own child, for this run: each call on it still fails on its own (91)
    // when the page has none.
    Dispatch* const footerOrNone = childObject(page::Fusszeile);
    auto footer = [footerOrNone] {
        if (!footerOrNone) throw Failure::automation(err::ObjectNotSet);
        return footerOrNone;
    };
    auto switchKey = [&](std::uint8_t key, bool on) {
        putProperty(footer(), page::fusszeile::TasteEnabled, "TasteEnabled", Variant::ui1(key),
                    Variant::boolean(on));
    };

    auto keyColourDiffers = [&](std::int16_t& key) {
        return g.holds([&] {
            const Variant current = getProperty(footer(), page::fusszeile::TasteFarbeAktuell,
                                                "TasteFarbeAktuell", Variant::refI2(&key));
            return asLong(current) != wanted;
        });
    };
    auto writeKeyColour = [&](std::int16_t key) {
        g.run([&] {
            putProperty(footer(), page::fusszeile::TasteFarbe, "TasteFarbe",
                        Variant::ui1(static_cast<std::uint8_t>(key)), Variant::i4(wanted));
        });
    };
    auto addToSums = [&] {
        g.run([&] { firstSum = firstSum + first; });
        g.run([&] { secondSum = secondSum + second; });
    };
    auto testKey3 = [&] {
        if (g.holds([&] { return QueryState(0, 0, first, second); })) {
            if (g.holds([&] { return first + second - SymbolGesetzt > 0; })) {
                g.run([&] { TestAnzahl = Integer(first + second); });
                g.run([&] { switchKey(3, true); });
            } else {
                g.run([&] { TestAnzahl = 0; });
                g.run([&] { switchKey(3, false); });
            }
        }
    };

    // 1. The machine keys, by their own groups.
    for (std::int16_t k = 4; k <= 9; ++k) {
        if (k == 6) continue;
        if (!g.holds([&] {
                return asBoolean(
                    getProperty(footer(), page::fusszeile::TasteAktiv, "TasteAktiv", Variant::refI2(&k)));
            }))
            continue;
        g.run([&] { wanted = Grey; });
        if (!g.holds([&] { return QueryState(static_cast<std::int16_t>(1100 + k), 0, first, second); }))
            continue;
        addToSums();
        if (second > 0) g.run([&] { wanted = Yellow; });
        if (first > 0) g.run([&] { wanted = Red; });
        if (keyColourDiffers(k)) writeKeyColour(k);
    }

    // 2., 3. Groups that only feed the sums.
    if (g.holds([&] { return QueryState(1102, 0, first, second); })) addToSums();
    if (g.holds([&] { return QueryState(1106, 0, first, second); })) addToSums();

    // 4. The line display's own fault and warning bits.
    if (LinienDisplay) {
        bool read = false;
        std::int16_t bits = 0;
        g.run([&] {
            bits = asInteger(MGlobal::GetValue("Ch-1.int_linie<.li_a_bits>"));
            read = true;
        });
        if (read && bits == 1) {
            g.run([&] { firstSum = firstSum + 1; });
            g.run([&] { lineFault = 1; });
        } else if (read && (bits == 2 || bits == 4)) {
            g.run([&] { secondSum = secondSum + 1; });
        }
    }

    // 5. Whether key 6 may be used.
    if (g.holds([&] { return QueryState(0, 2, first, second); })) {
        g.run([&] { key6Allowed = first - lineFault > 0 && BdeManuellerStillstand; });
    }

    // 6. Key 10: what the line has beyond the groups counted above.
    g.run([&] { wanted = Grey; });
    if (g.holds([&] { return QueryState(0, 1, first, second); })) {
        if (g.holds([&] { return first - firstSum > 0; })) {
            g.run([&] { wanted = Red; });
        } else if (g.holds([&] { return second - secondSum > 0; })) {
            g.run([&] { wanted = Yellow; });
        }
    }
    std::int16_t key10 = 10;
    if (keyColourDiffers(key10)) writeKeyColour(key10);

    // 7. Key 3 and the number of test steps.
    testKey3();

    // 8. Key 6's colour, when manual standstill is recorded.
    if (BdeManuellerStillstand) {
        if (g.holds([&] { return QueryState(1106, 0, first, second); })) {
            if (first > 0) {
                g.run([&] { wanted = Red; });
            } else if (second > 0) {
                g.run([&] { wanted = Yellow; });
                g.run([&] { key6Allowed = true; });
            } else {
                g.run([&] { wanted = Grey; });
            }
            std::int16_t key6 = 6;
            if (keyColourDiffers(key6)) writeKeyColour(key6);
        }
    }

    // 9. Key 6 is switched on every run, so it goes off whenever nothing granted it.
    g.run([&] { switchKey(6, key6Allowed); });

    // 10. Key 3 once more, on fresh counts; this result stands.
    testKey3();
}

}  // namespace cab
