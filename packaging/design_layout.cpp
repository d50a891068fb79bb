#include "packaging/design_layout.h"

#include "platform/automation/variant.h"

namespace cab::packaging {

const std::vector<ChildDesign>& designLayout() {
    static const std::vector<ChildDesign> layout = {
        {"Fußzeile", "TarvoFußzeile.Fußzeile", {0, 13740, 19200, 1620},
         {{"_extentx", Variant::i4(33867)}, {"_extenty", Variant::i4(2858)}}},
        {"Header", "TarvoHeader.Header", {0, 0, 19200, 1560},
         {{"_extentx", Variant::i4(33867)}, {"_extenty", Variant::i4(2752)}}},
        {"Timer", "VB.Timer", {705, 13335, 0, 0},
         {{"Interval", Variant::i4(1000)}, {"Enabled", Variant::boolean(false)}}},
        {"Überschrift", "VWSLanguageLib.VWSIndex", {0, 1560, 16500, 680},
         {{"FontName", Variant::text("Lucida Sans Unicode")},
          {"FontSize", Variant::r8(26.25)},
          {"FontBold", Variant::boolean(true)},
          {"FontWeight", Variant::i2(700)},
          {"FontCharset", Variant::i2(0)},
          {"TextKey", Variant::text("@Orm_Cabinet.0")}}},
        {"VWAlarmInfo", "VW4AlarmInfoLib.VWAlarmInfo", {135, 13305, 0, 0}, {}},
    };
    return layout;
}

}  // namespace cab::packaging
