#pragma once

#include <optional>
#include <vector>

#include "platform/controls/alarm_info_stream.h"
#include "platform/framework/site.h"
#include "platform/framework/window_size.h"

namespace cab::ctl {

// Where the alarm strip draws on its page, in twips of the page as it now is: one band of cells
// side by side, the test step's cell first while the test runs, then the visible lines, each a
// symbol and a text.
struct StripCell {
    fw::Rect box;
    int line = -1;  // the alarm shown, by its place in the strip's list; -1 for the test step
    fw::Rect symbol;
    fw::Rect text;
};

struct StripLayout {
    fw::Rect box;
    float scaleX = 1;
    float scaleY = 1;
    float lineHeight = 0;
    double fontPoints = 0;
    std::vector<StripCell> cells;
    int hiddenLines = 0;  // alarms of the list that no cell shows

    friend bool operator==(const StripLayout&, const StripLayout&) = default;
};

// The product line's pages are designed for the full screen, 1280 x 1024 pixels at 15 twips a
// pixel; the strip's design position is a place on such a page.
inline constexpr float StripDesignPageWidth = 19200;
inline constexpr float StripDesignPageHeight = 15360;
// The smallest text the strip draws: what the page gives its own scaled fonts at least.
inline constexpr double StripMinFontPoints = 8;

struct StripInput {
    fw::Rect design;                     // its place on the design page (position only)
    AlarmInfoState state;                // lines, line height, flags from its stream
    double designFontPoints = 8.25;      // its own font
    std::optional<fw::WindowSize> page;  // the page's window; none: drawn as placed
    int alarms = 0;
    bool testMode = false;
    int testStep = 0;
};

// Scales the design place and the lines with the page (its window against the design page), keeps
// the band inside the page and gives every cell its share of the band.
[[nodiscard]] StripLayout layOutStrip(const StripInput& in);

}  // namespace cab::ctl
