#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/framework/site.h"

namespace cab::packaging {

// One child of the page as the design data lists it: its place, and its stored state as named
// settings (a property bag) or as a stream of bytes in the child's own layout.
struct ChildDesign {
    const char* name;
    const char* progId;
    fw::Rect rect;
    std::vector<fw::StoredSetting> settings;
    std::vector<std::uint8_t> stream;
};

// The page's children in the order the framework creates them, with their places and stored state.
[[nodiscard]] const std::vector<ChildDesign>& designLayout();

// The design size of the page in twips.
inline constexpr float DesignWidth = 19200;
inline constexpr float DesignHeight = 15360;

}  // namespace cab::packaging
