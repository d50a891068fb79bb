#pragma once

#include "platform/automation/dispatch.h"
#include "platform/automation/guid.h"

namespace cab::ctl {

// The footer key bar as pages find and call it: created by ProgID, then called late-bound by these
// ids. Every member takes the key number (1 to 11) as its index.
inline const Guid CLSID_Footer = Guid::of("{978105E8-0F47-43AC-8F63-41D055C03061}");
// The interface its events come through.
inline const Guid IID_FooterEvents = Guid::of("{CECDD63A-866D-458B-89FD-9E7CE52960E2}");
inline constexpr const char* ProgId_Footer = "TarvoFußzeile.Fußzeile";

namespace footer {
inline constexpr DispId TasteEnabled = 0x68030004;
inline constexpr DispId TasteTextNr = 0x68030005;
inline constexpr DispId TasteFarbe = 0x68030006;
inline constexpr DispId TasteBild = 0x68030007;
inline constexpr DispId TasteFarbeAktuell = 0x68030008;
inline constexpr DispId TasteAktiv = 0x6803000A;

// Events, by their place in the event interface of EventCount events.
inline constexpr DispId TasteClick = 9;
inline constexpr int EventCount = 12;
}  // namespace footer

}  // namespace cab::ctl
