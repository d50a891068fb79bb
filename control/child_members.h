#pragma once

#include <string_view>

#include "platform/automation/dispatch.h"

// The members of the page's children as their type libraries give them: the page calls them
// late-bound, by these ids.
namespace cab::page {

namespace fusszeile {
inline constexpr DispId TasteEnabled = 0x68030004;
inline constexpr DispId TasteTextNr = 0x68030005;
inline constexpr DispId TasteFarbe = 0x68030006;
inline constexpr DispId TasteBild = 0x68030007;
inline constexpr DispId TasteFarbeAktuell = 0x68030008;
inline constexpr DispId TasteAktiv = 0x6803000A;
inline constexpr DispId TasteClick = 9;  // event
}  // namespace fusszeile

namespace header {
inline constexpr DispId TestAnzeige = 0x68030000;
inline constexpr DispId EreignisVorhanden = 9;        // event
inline constexpr DispId EreignisNichtVorhanden = 10;  // event
inline constexpr DispId Highalarm = 11;               // event
}  // namespace header

namespace alarminfo {
inline constexpr DispId TestMode = 2;
inline constexpr DispId Start = 10;
inline constexpr DispId Draw = 12;
inline constexpr DispId NextTestStep = 14;
inline constexpr DispId GetParentInfo = 14;   // event
inline constexpr DispId GetAlarmSymbol = 15;  // event
inline constexpr DispId EndOfTestMode = 16;   // event
}  // namespace alarminfo

namespace ueberschrift {
inline constexpr DispId Background = 17;
}

namespace timer {
inline constexpr DispId Enabled = -514;
inline constexpr DispId TimerEvent = 0;  // event
}  // namespace timer

// The children's names on the page.
inline constexpr std::string_view Fusszeile = "Fußzeile";
inline constexpr std::string_view Header = "Header";
inline constexpr std::string_view Timer = "Timer";
inline constexpr std::string_view Ueberschrift = "Überschrift";
inline constexpr std::string_view VWAlarmInfo = "VWAlarmInfo";

}  // namespace cab::page
