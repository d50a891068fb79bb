#pragma once

#include <cstdint>

#include "platform/automation/dispatch.h"

namespace cab::MGlobal {

// Reads the configured screen width and the client's reading direction and sets the resolution
// state of the module: Aufloesung (clamped to 800 .. BasisBreite), AufloesungText, FaktorX,
// FaktorY, TwipsProPixelX/Y and Arabisch. BasisBreite is the design width in pixels.
void HoleAufloesung(std::int16_t& BasisBreite);

// Places, sizes and fonts one child control for the current resolution (all arguments by reference,
// as the page passes them). A length of 0 keeps the design value at the design width and scales it
// to whole screen pixels otherwise; any other length is set as given. The caller's reference to the
// control is released on return.
void PosObjekt(Ref<Dispatch>& Objekt, float& Hoehe, float& Links, float& Oben, float& Breite,
               std::int16_t& SchriftAnpassen, std::int16_t& MinSchrift, std::int16_t& BasisBreite,
               std::int16_t& BasisTwipsX, std::int16_t& BasisTwipsY, std::int16_t& FesteAusrichtung);

}  // namespace cab::MGlobal
