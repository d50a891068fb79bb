/*
 * Checks how the alarm strip's place on the 19200 x 15360 twip design page is turned into boxes
 * for a page of another size. The tests fill a StripInput through designed, change what they are
 * about, call layOutStrip and compare the resulting band, line height, font and cells. They cover
 * scaling, pages too small for readable text, a strip without a page window, and which alarms get
 * a cell when there are more than three.
 */
#include <gtest/gtest.h>

#include "platform/controls/alarm_strip_layout.h"

namespace cab::ctl {
namespace {

// The strip as the page's design places it: at 135, 13305 twips, three lines of 285 twips.
StripInput designed(float pageWidth, float pageHeight) {
    // Width and height stay 0 in the design place, so the layout has to work them out: on the full
    // page the band comes to 18930 x 435 twips.
    StripInput in;
    in.design = {135, 13305, 0, 0};
    in.state = {3, 0xFFFFFF, 0, 285, true, false};
    in.page = fw::WindowSize{pageWidth, pageHeight};
    return in;
}

// Edges may touch, and the slack of a hundredth of a twip absorbs the float rounding that scaling
// brings in.
bool inside(const fw::Rect& inner, const fw::Rect& outer) {
    constexpr float Slack = 0.01f;
    return inner.left >= outer.left - Slack && inner.top >= outer.top - Slack &&
           inner.left + inner.width <= outer.left + outer.width + Slack &&
           inner.top + inner.height <= outer.top + outer.height + Slack;
}

TEST(AlarmStripLayout, FitsInsideThePageAboveTheKeyBarAtEveryResolution) {
    struct Row {
        float width, height;  // the page, in twips, as start-up sizes it
        float keyBarTop;      // where the page puts its key bar: 13740 twips scaled
        double fontPoints;
    } rows[] = {
        {12000, 9000, 8050.78125f, 8},
        {15360, 11520, 10305, 8},
        {19200, 15360, 13740, 8.25},
    };
    // Horizontal and vertical scales differ when the page has other proportions than the design.
    // At 12000 x 9000 they are 0.625 and 0.5859375, which puts the key bar at 13740 * 0.5859375 =
    // 8050.78125.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.width);
        StripInput in = designed(r.width, r.height);
        in.alarms = 5;
        in.testMode = true;
        in.testStep = 4;
        const StripLayout l = layOutStrip(in);
        const fw::Rect page{0, 0, r.width, r.height};
        EXPECT_TRUE(inside(l.box, page));
        EXPECT_FLOAT_EQ(l.scaleX, r.width / 19200);
        EXPECT_NEAR(l.box.left, 135 * l.scaleX, 0.01);
        EXPECT_NEAR(l.box.top, 13305 * l.scaleY, 0.01);
        // Its band ends where the key bar starts, as on the design page.
        EXPECT_NEAR(l.box.top + l.box.height, r.keyBarTop, 0.5);
        // The full page gives 8.25 points. Three quarters of that would be about 6.2, so the
        // smaller pages show the lower limit of 8 points instead.
        EXPECT_DOUBLE_EQ(l.fontPoints, r.fontPoints);
        // A point is 20 twips, so a line must be at least as high as its text: 8 points need 160
        // twips, and 285 * 0.5859375 gives about 167.
        EXPECT_GE(l.lineHeight, l.fontPoints * 20);
        ASSERT_EQ(l.cells.size(), 4u);  // the test step and three lines
        // The test step has a cell of its own in front of the lines, marked by line -1. It stands
        // for no alarm, so its symbol is left out of the checks below.
        EXPECT_EQ(l.cells[0].line, -1);
        for (const StripCell& c : l.cells) {
            EXPECT_TRUE(inside(c.box, l.box));
            EXPECT_TRUE(inside(c.text, c.box));
            if (c.line >= 0) {
                EXPECT_TRUE(inside(c.symbol, c.box));
            }
        }
        // Cells lie side by side from left to right; a cell may start where the one before it
        // ends, but not earlier.
        for (std::size_t i = 1; i < l.cells.size(); ++i)
            EXPECT_LE(l.cells[i - 1].box.left + l.cells[i - 1].box.width, l.cells[i].box.left);
    }
}

TEST(AlarmStripLayout, LinesAndSymbolsScaleWithThePage) {
    const StripLayout full = layOutStrip(designed(19200, 15360));
    const StripLayout small = layOutStrip(designed(15360, 11520));
    EXPECT_FLOAT_EQ(full.lineHeight, 285);
    // 11520 / 15360 is 0.75, so a line of 285 twips shrinks to 213.75.
    EXPECT_FLOAT_EQ(small.lineHeight, 285 * 0.75f);
    StripInput one = designed(15360, 11520);
    one.alarms = 1;
    const StripLayout l = layOutStrip(one);
    ASSERT_EQ(l.cells.size(), 1u);
    // The symbol is a square as high as the line, so it shrinks along with it.
    EXPECT_FLOAT_EQ(l.cells[0].symbol.width, l.lineHeight);
    EXPECT_FLOAT_EQ(l.cells[0].symbol.height, l.lineHeight);
}

TEST(AlarmStripLayout, WithoutAPageWindowItDrawsAsItWasPlaced) {
    StripInput in = designed(0, 0);
    // An empty page is not the same as a page of size 0: with no window to measure, the scale
    // stays 1.
    in.page.reset();
    const StripLayout l = layOutStrip(in);
    EXPECT_FLOAT_EQ(l.scaleX, 1);
    EXPECT_FLOAT_EQ(l.box.left, 135);
    EXPECT_FLOAT_EQ(l.box.top, 13305);
    // The band reaches from 13305 down to the key bar at 13740, which is 435 twips, and keeps the
    // left margin of 135 on both sides.
    EXPECT_FLOAT_EQ(l.box.height, 435);
    EXPECT_FLOAT_EQ(l.box.width, 19200 - 270);
}

TEST(AlarmStripLayout, APageTooSmallForItsPlaceKeepsTheBandInside) {
    // A page of 400 x 300 pixels: the scaled place would still fit, a band of fixed minimum text
    // would not, so the band moves up to the page's bottom edge.
    StripInput in = designed(6000, 4500);
    in.alarms = 1;
    const StripLayout l = layOutStrip(in);
    EXPECT_TRUE(inside(l.box, {0, 0, 6000, 4500}));
    // Scaled alone, a line would be 285 * 4500 / 15360, about 83 twips. The 160 twips that 8
    // points need win over that.
    EXPECT_GE(l.lineHeight, 8 * 20);
    for (const StripCell& c : l.cells) EXPECT_TRUE(inside(c.box, l.box));

    // This page is lower than a single line of the smallest text, so the band has to give up
    // height to stay inside.
    StripInput tiny = designed(100, 50);
    tiny.alarms = 2;
    const StripLayout t = layOutStrip(tiny);
    EXPECT_TRUE(inside(t.box, {0, 0, 100, 50}));
}

TEST(AlarmStripLayout, TheTestsCurrentAlarmIsAlwaysAmongTheCells) {
    struct Row {
        int step;
        std::vector<int> lines;
    } rows[] = {{1, {0, 1, 2}}, {3, {0, 1, 2}}, {4, {1, 2, 3}}, {5, {2, 3, 4}}, {9, {2, 3, 4}}};
    for (const Row& r : rows) {
        StripInput in = designed(19200, 15360);
        in.alarms = 5;
        in.testMode = true;
        in.testStep = r.step;
        const StripLayout l = layOutStrip(in);
        std::vector<int> lines;
        for (const StripCell& c : l.cells)
            if (c.line >= 0) lines.push_back(c.line);
        EXPECT_EQ(lines, r.lines) << "step " << r.step;
        // Five alarms less three cells leave two hidden, wherever the visible lines start.
        EXPECT_EQ(l.hiddenLines, 2);
    }
}

TEST(AlarmStripLayout, NewestFirstShowsTheListFromItsEndAndCellsKeepTheirWidth) {
    StripInput in = designed(19200, 15360);
    in.state.newestFirst = true;
    in.alarms = 2;
    const StripLayout two = layOutStrip(in);
    ASSERT_EQ(two.cells.size(), 2u);
    EXPECT_EQ(two.cells[0].line, 1);
    EXPECT_EQ(two.cells[1].line, 0);
    EXPECT_EQ(two.hiddenLines, 0);
    in.alarms = 7;
    const StripLayout seven = layOutStrip(in);
    ASSERT_EQ(seven.cells.size(), 3u);
    EXPECT_EQ(seven.cells[0].line, 6);
    EXPECT_EQ(seven.hiddenLines, 4);
    // Two alarms do not stretch to fill the band: a cell is as wide as when all three places are
    // taken.
    EXPECT_FLOAT_EQ(seven.cells[0].box.width, two.cells[0].box.width);
}

}  // namespace
}  // namespace cab::ctl
