#include "platform/controls/alarm_strip_layout.h"

#include <algorithm>

namespace cab::ctl {
namespace {

constexpr float TwipsPerPoint = 20;
// Around the band's lines and between its cells, on the design page: 5 and 4 pixels.
constexpr float Margin = 75;
constexpr float Gap = 60;
// The test step's cell holds "Test step 20 of 20" in any of the languages.
constexpr float TestCellWidth = 2700;
constexpr float TestCellCharacters = 12;

}  // namespace

StripLayout layOutStrip(const StripInput& in) {
    StripLayout l;
    float pageWidth = StripDesignPageWidth, pageHeight = StripDesignPageHeight;
    if (in.page && in.page->width > 0 && in.page->height > 0) {
        pageWidth = in.page->width;
        pageHeight = in.page->height;
    }
    l.scaleX = pageWidth / StripDesignPageWidth;
    l.scaleY = pageHeight / StripDesignPageHeight;
    l.fontPoints = std::max(StripMinFontPoints, in.designFontPoints * l.scaleY);

    // A line holds its text at least; the band grows for it before it leaves the page.
    const auto fontTwips = static_cast<float>(l.fontPoints) * TwipsPerPoint;
    const auto designLine = static_cast<float>(in.state.lineHeight);
    l.lineHeight = std::max(designLine * l.scaleY, fontTwips * 1.25f);
    float height = std::max((designLine + 2 * Margin) * l.scaleY, l.lineHeight);

    float left = in.design.left * l.scaleX;
    float top = in.design.top * l.scaleY;
    float width = in.design.width > 0 ? in.design.width * l.scaleX : pageWidth - 2 * left;
    left = std::clamp(left, 0.0f, pageWidth);
    width = std::clamp(width, 0.0f, pageWidth - left);
    height = std::min(height, pageHeight);
    top = std::clamp(top, 0.0f, pageHeight - height);
    l.box = {left, top, width, height};

    const float margin = std::min(Margin * l.scaleX, width / 4);
    const float gap = Gap * l.scaleX;
    const float lineTop = top + (height - l.lineHeight) / 2;
    float x = left + margin;
    const float right = left + width - margin;
    if (in.testMode) {
        const float cell =
            std::min(std::max(TestCellWidth * l.scaleX, fontTwips * TestCellCharacters), right - x);
        l.cells.push_back({{x, lineTop, cell, l.lineHeight}, -1, {}, {x, lineTop, cell, l.lineHeight}});
        x += cell + gap;
    }

    const int visible = std::max<int>(1, in.state.visibleLines);
    const int count = std::max(0, in.alarms);
    int first = 0;
    if (in.testMode && count > 0) {
        // The test's current alarm is always among the cells, the last of them once it has passed
        // the first screenful.
        const int current = std::clamp(in.testStep - 1, 0, count - 1);
        first = std::max(0, current - visible + 1);
    }
    const int shown = std::min(visible, count - first);
    l.hiddenLines = count - shown;
    // Every cell keeps its width as alarms come and go.
    const float cellWidth =
        std::max(0.0f, (right - x - static_cast<float>(visible - 1) * gap) / static_cast<float>(visible));
    const bool reversed = in.state.newestFirst && !in.testMode;
    for (int i = 0; i < shown; ++i) {
        StripCell c;
        c.line = reversed ? count - 1 - i : first + i;
        c.box = {x, lineTop, cellWidth, l.lineHeight};
        float textLeft = x;
        if (in.state.showSymbols) {
            const float side = std::min(l.lineHeight, cellWidth);
            c.symbol = {x, lineTop, side, side};
            textLeft += side + gap / 2;
        }
        c.text = {textLeft, lineTop, std::max(0.0f, x + cellWidth - textLeft), l.lineHeight};
        l.cells.push_back(c);
        x += cellWidth + gap;
    }
    return l;
}

}  // namespace cab::ctl
