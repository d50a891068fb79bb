#pragma once

#include <string>

namespace cab::packaging {

inline constexpr int ToolboxBitmapWidth = 16;
inline constexpr int ToolboxBitmapHeight = 15;

// The page's picture in a design tool's toolbox: a small cabinet, as a 24-bit BMP file.
[[nodiscard]] std::string toolboxBitmap();

}  // namespace cab::packaging
