/*
 * Switches footer keys 1 and 2 on or off as the header's events ask, then polls the status at once
 * instead of waiting for a tick, and stores a high alarm for key 1's help screen.
 */
#include "control/cabinet.h"
#include "services/guard.h"

namespace cab {

void Cabinet::Header_EreignisVorhanden() {
    Guard g{"Header_EreignisVorhanden"};
    g.run([&] { setKeyEnabled(1, true); });
    g.run([&] { setKeyEnabled(2, true); });
    g.run([&] { Timer_Timer(); });
}

void Cabinet::Header_EreignisNichtVorhanden() {
    Guard g{"Header_EreignisNichtVorhanden"};
    g.run([&] { setKeyEnabled(1, false); });
    g.run([&] { setKeyEnabled(2, false); });
    g.run([&] { Timer_Timer(); });
}

void Cabinet::Header_Highalarm(std::int16_t& Alarm, std::int16_t& Maschine) {
    Guard g{"Header_Highalarm"};
    g.run([&] { HilfeFehler = Alarm; });
    g.run([&] { HilfeMaschine = Maschine; });
}

}  // namespace cab
