#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "host/text_table.h"
#include "platform/automation/variant.h"
#include "platform/framework/user_control.h"
#include "platform/os/picture.h"

namespace cab::ctl {
class Footer;
class Header;
class Caption;
class AlarmInfo;
}  // namespace cab::ctl
namespace cab::fw {
class Timer;
}

namespace cab::host {

// The page's children by their classes; null when the page has none of that class.
struct PageChildren {
    ctl::Footer* footer = nullptr;
    ctl::Header* header = nullptr;
    ctl::Caption* caption = nullptr;
    ctl::AlarmInfo* alarmInfo = nullptr;
    fw::Timer* timer = nullptr;
};
[[nodiscard]] PageChildren childrenOf(const fw::UserControl& page);

// The page as the browser draws it: its size and the children's places in pixels (twips divided by
// the screen's twips per pixel, as the page scales itself), colours as CSS colours, the caption's font
// and alignment, the key texts from `texts`. Pictures are named by the URLs the server answers.
[[nodiscard]] nlohmann::json pageView(const fw::UserControl& page, const TextTable& texts, bool rightToLeft);

// A colour as the page sets it, 0x00BBGGRR, as "#rrggbb"; a system colour (high bit set) as the
// colour a station shows for it.
[[nodiscard]] std::string cssColour(std::int32_t colour);

// "LSU26": Lucida Sans Unicode at 26 points. Other classes keep their letters as the family name.
struct FontOfClass {
    std::string family;
    int points = 0;
};
[[nodiscard]] std::optional<FontOfClass> fontOfClass(std::string_view fontClass);

// The caption's alignment 0/1/2 (left, centre, right) or 3/4/5 (the same, mirrored for right to
// left) as a CSS text-align of the drawn page.
[[nodiscard]] const char* textAlignOf(int alignment);

// A picture the page holds: its own background or an alarm symbol; null when it holds none with
// this handle.
[[nodiscard]] os::Picture* pictureOf(const fw::UserControl& page, std::uint32_t handle);

// A process variable's value as JSON (number, boolean or text) and its type as the variables file
// names it ("I2", "BSTR", ...).
[[nodiscard]] nlohmann::json variableValue(const Variant& value);
[[nodiscard]] std::string variableTypeName(VarType type);

// The URL of a picture named relative to the project folder.
[[nodiscard]] std::string pictureUrl(std::string_view name);

}  // namespace cab::host
