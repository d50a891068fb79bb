#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/framework/site.h"

namespace cab::packaging {

// One child of the page as the design data lists it.
struct ChildDesign {
    const char* name;
    const char* progId;
    fw::Rect rect;
    std::vector<fw::StoredSetting> settings;
};

// The page's children in the order the framework creates them, with their places and stored settings.
[[nodiscard]] const std::vector<ChildDesign>& designLayout();

// The design size of the page in twips.
inline constexpr float DesignWidth = 19200;
inline constexpr float DesignHeight = 15360;

}  // namespace cab::packaging
