#include "packaging/design_layout.h"

#include <string_view>

#include "platform/automation/variant.h"
#include "platform/controls/alarm_info_ids.h"
#include "platform/controls/caption_ids.h"
#include "platform/controls/footer_ids.h"
#include "platform/controls/header_ids.h"
#include "platform/framework/timer_ids.h"
#include "platform/os/byte_io.h"

namespace cab::packaging {
namespace {

// The stored streams, laid out as their controls read them (README.md, "The children's stored
// streams").
std::vector<std::uint8_t> captionStream() {
    return os::StreamWriter(254, "VWSI", 1)
        .number(6, 0, 2)        // aligned left
        .number(8, 0, 4)        // background black
        .number(12, 262500, 4)  // 26.25 pt
        .number(16, 700, 2)     // weight
        .number(18, 0, 2)       // charset
        .number(20, 0x01, 1)    // bold
        .text(21, 64, "Lucida Sans Unicode")
        .text(86, 100, "@Orm_Cabinet.0")
        .text(187, 32, "")  // no font class yet: start-up picks it for the resolution
        .take();
}

std::vector<std::uint8_t> alarmInfoStream() {
    return os::StreamWriter(22, "VWAI", 1)
        .number(6, 3, 2)          // three lines
        .number(8, 0xFFFFFF, 4)   // white background
        .number(12, 0x000000, 4)  // black text
        .number(16, 285, 2)       // line height in twips
        .number(18, 0x1, 2)       // with symbols
        .take();
}

}  // namespace

const std::vector<ChildDesign>& designLayout() {
    static const std::vector<ChildDesign> layout = {
        {"Fußzeile",
         ctl::ProgId_Footer,
         {0, 13740, 19200, 1620},
         {{"_extentx", Variant::i4(33867)}, {"_extenty", Variant::i4(2858)}},
         {}},
        {"Header",
         ctl::ProgId_Header,
         {0, 0, 19200, 1560},
         {{"_extentx", Variant::i4(33867)}, {"_extenty", Variant::i4(2752)}},
         {}},
        {"Timer",
         fw::ProgId_Timer,
         {705, 13335, 0, 0},
         {{"Interval", Variant::i4(1000)}, {"Enabled", Variant::boolean(false)}},
         {}},
        {"Überschrift", ctl::ProgId_Caption, {0, 1560, 16500, 680}, {}, captionStream()},
        {"VWAlarmInfo", ctl::ProgId_AlarmInfo, {135, 13305, 0, 0}, {}, alarmInfoStream()},
    };
    return layout;
}

}  // namespace cab::packaging
