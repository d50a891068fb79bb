#pragma once

#include <cmath>

namespace cab::os {

// The screen's twips per pixel (1440 / logical dots per inch): 15 at 96 dpi. screenMetrics() starts
// from what the system reports; tests set it.
struct ScreenMetrics {
    float twipsPerPixelX = 15.0f;
    float twipsPerPixelY = 15.0f;

    [[nodiscard]] int dotsPerInchX() const { return static_cast<int>(std::lround(1440.0f / twipsPerPixelX)); }
    [[nodiscard]] int dotsPerInchY() const { return static_cast<int>(std::lround(1440.0f / twipsPerPixelY)); }
};

ScreenMetrics& screenMetrics();

}  // namespace cab::os
