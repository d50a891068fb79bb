#include "packaging/design_layout.h"

#include <string_view>

#include "platform/automation/variant.h"

namespace cab::packaging {
namespace {

// The stored streams, laid out as their controls read them (README.md, "The children's stored
// streams"); all numbers little-endian.
class StreamBytes {
  public:
    explicit StreamBytes(std::size_t size) : bytes_(size, 0) {}
    StreamBytes& number(std::size_t at, std::uint32_t v, int width) {
        for (int i = 0; i < width; ++i)
            bytes_[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
        return *this;
    }
    StreamBytes& text(std::size_t at, std::string_view s) {
        for (std::size_t i = 0; i < s.size(); ++i) bytes_[at + i] = static_cast<std::uint8_t>(s[i]);
        return *this;
    }
    // A text field: its length in one byte, then the text.
    StreamBytes& counted(std::size_t at, std::string_view s) {
        bytes_[at] = static_cast<std::uint8_t>(s.size());
        return text(at + 1, s);
    }
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

  private:
    std::vector<std::uint8_t> bytes_;
};

std::vector<std::uint8_t> captionStream() {
    return StreamBytes(254)
        .text(0, "VWSI")
        .number(4, 1, 2)        // layout
        .number(6, 0, 2)        // aligned left
        .number(8, 0, 4)        // background black
        .number(12, 262500, 4)  // 26.25 pt
        .number(16, 700, 2)     // weight
        .number(18, 0, 2)       // charset
        .number(20, 0x01, 1)    // bold
        .counted(21, "Lucida Sans Unicode")
        .counted(86, "@Orm_Cabinet.0")
        .counted(187, "")  // no font class yet: start-up picks it for the resolution
        .take();
}

std::vector<std::uint8_t> alarmInfoStream() {
    return StreamBytes(22)
        .text(0, "VWAI")
        .number(4, 1, 2)          // layout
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
         "TarvoFußzeile.Fußzeile",
         {0, 13740, 19200, 1620},
         {{"_extentx", Variant::i4(33867)}, {"_extenty", Variant::i4(2858)}},
         {}},
        {"Header",
         "TarvoHeader.Header",
         {0, 0, 19200, 1560},
         {{"_extentx", Variant::i4(33867)}, {"_extenty", Variant::i4(2752)}},
         {}},
        {"Timer",
         "VB.Timer",
         {705, 13335, 0, 0},
         {{"Interval", Variant::i4(1000)}, {"Enabled", Variant::boolean(false)}},
         {}},
        {"Überschrift", "VWSLanguageLib.VWSIndex", {0, 1560, 16500, 680}, {}, captionStream()},
        {"VWAlarmInfo", "VW4AlarmInfoLib.VWAlarmInfo", {135, 13305, 0, 0}, {}, alarmInfoStream()},
    };
    return layout;
}

}  // namespace cab::packaging
