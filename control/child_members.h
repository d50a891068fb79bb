#pragma once

#include <string_view>

#include "platform/controls/alarm_info_ids.h"
#include "platform/controls/caption_ids.h"
#include "platform/controls/footer_ids.h"
#include "platform/controls/header_ids.h"
#include "platform/framework/timer_ids.h"

// The page's children: their members and events as the platform's headers of their interfaces state
// them (the page calls them late-bound, by these ids), and their names on the page.
namespace cab::page {

namespace fusszeile = ctl::footer;
namespace header = ctl::header;
namespace alarminfo = ctl::alarminfo;
namespace ueberschrift = ctl::caption;
namespace timer = fw::timer;

// The children's names on the page.
inline constexpr std::string_view Fusszeile = "Fußzeile";
inline constexpr std::string_view Header = "Header";
inline constexpr std::string_view Timer = "Timer";
inline constexpr std::string_view Ueberschrift = "Überschrift";
inline constexpr std::string_view VWAlarmInfo = "VWAlarmInfo";

}  // namespace cab::page
