#pragma once

namespace cab::os {

// The screen's twips per pixel (1440 / logical dots per inch): 15 at 96 dpi. screenMetrics() starts
// from what the system reports; tests set it.
struct ScreenMetrics {
    float twipsPerPixelX = 15.0f;
    float twipsPerPixelY = 15.0f;

    [[nodiscard]] int dotsPerInchX() const { return static_cast<int>(1440.0f / twipsPerPixelX + 0.5f); }
    [[nodiscard]] int dotsPerInchY() const { return static_cast<int>(1440.0f / twipsPerPixelY + 0.5f); }
};

ScreenMetrics& screenMetrics();

}  // namespace cab::os
