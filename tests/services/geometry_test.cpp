/*
 * Checks how the configured screen width becomes scale factors and how PosObjekt applies them to a
 * control. HoleAufloesung reads the width variable and stores width and factors in the module
 * state; PosObjekt then uses that state to place the control, scale its font and mirror its
 * alignment. The resolution therefore has to be set before a control is placed. Failures inside
 * both are reported through the Station instead of thrown.
 */
#include "services/geometry.h"

#include <gtest/gtest.h>

#include "platform/controls/caption.h"
#include "platform/controls/footer.h"
#include "services/module_state.h"
#include "tests/support/station.h"

namespace cab {
namespace {

class GeometryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MGlobal::resetModuleState();
        // HoleAufloesung and the resolution helper need these variables to exist.
        station.defineLineVariables();
    }
    void TearDown() override { MGlobal::resetModuleState(); }

    // Sets both client parameters and reads them as start-up does. The width is a Variant so that
    // a test can pass a value too large for an Integer.
    void resolution(Variant width, bool arabic = false) {
        station.runtime.define("parameter<.aufloesung>", width);
        ASSERT_TRUE(station.runtime.assign("Ch-1.param_client<.arabisch>", Variant::boolean(arabic)).ok());
        std::int16_t base = 1280;
        MGlobal::HoleAufloesung(base);
    }

    // PosObjekt as start-up calls it for the caption, on a caption at its design place.
    Ref<ctl::Caption> placeCaption(double fontSize, std::int16_t alignment = 0, std::int16_t adapt = -1,
                                   std::int16_t fixed = 0) {
        auto caption = makeRef<ctl::Caption>();
        const fw::StoredSetting settings[] = {{"FontSize", Variant::r8(fontSize)},
                                              {"Alignment", Variant::i2(alignment)}};
        // The rectangle is left, top, width, height in twips at the design width of 1280.
        caption->site("Überschrift", {0, 1560, 16500, 680}, settings);
        Ref<Dispatch> objekt(caption.get());
        // Zero lengths leave the control's own rectangle as the starting point, to be scaled when
        // the width is not the design one.
        float h = 0, l = 0, t = 0, w = 0;
        std::int16_t minFont = 8, base = 1280, tx = 15, ty = 15;
        MGlobal::PosObjekt(objekt, h, l, t, w, adapt, minFont, base, tx, ty, fixed);
        EXPECT_FALSE(objekt) << "the caller's reference is released";
        return caption;
    }

    test::Station station;
};

TEST_F(GeometryTest, ResolutionFactorsAndClamping) {
    // The horizontal factor is width / 1280. The vertical one takes a height of three quarters of
    // the width over 1024: 800 gives 600 / 1024 = 0.5859375. The design width is the exception,
    // with 1.0 for both. Widths below 800 or above 1280 fall back to 1280.
    struct Row {
        std::int16_t configured;
        std::int16_t width;
        float faktorX;
        float faktorY;
    } rows[] = {
        {1280, 1280, 1.0f, 1.0f}, {1024, 1024, 0.8f, 0.75f},    {800, 800, 0.625f, 0.5859375f},
        {799, 1280, 1.0f, 1.0f},  {1281, 1280, 1.0f, 1.0f},     {0, 1280, 1.0f, 1.0f},
        {-5, 1280, 1.0f, 1.0f},   {1152, 1152, 0.9f, 0.84375f},  // a 4:3 screen between the standards
    };
    for (const Row& row : rows) {
        resolution(Variant::i2(row.configured));
        const auto& m = MGlobal::state();
        EXPECT_EQ(m.Aufloesung, row.width) << row.configured;
        EXPECT_EQ(m.AufloesungText, std::to_string(row.width));
        EXPECT_FLOAT_EQ(m.FaktorX, row.faktorX) << row.configured;
        EXPECT_FLOAT_EQ(m.FaktorY, row.faktorY) << row.configured;
        EXPECT_EQ(m.TwipsProPixelX, 15.0f);
    }
    EXPECT_TRUE(station.reports().empty());
}

TEST_F(GeometryTest, AFailedReadKeepsTheWidthOfTheStartUpBefore) {
    resolution(Variant::i2(1024));
    // The fault is limited to the width variable and lasts, so the read after the reset below
    // fails as well.
    station.fail("VariableAccess.GetValue", 13, -1, "parameter<.aufloesung>");
    std::int16_t base = 1280;
    MGlobal::HoleAufloesung(base);
    EXPECT_EQ(MGlobal::state().Aufloesung, 1024);
    ASSERT_EQ(station.reports().size(), 1u);
    EXPECT_EQ(station.reports()[0].procedure, "HoleAufloesung");

    // Without the reset the earlier 1024 would still be there; with it, the failed read ends at
    // the design width.
    MGlobal::resetModuleState();
    MGlobal::HoleAufloesung(base);
    EXPECT_EQ(MGlobal::state().Aufloesung, 1280) << "at the first start-up a failed read lays out the design";
}

TEST_F(GeometryTest, AWidthOutOfIntegerRangeFailsAndIsClampedFromWhatWasThere) {
    resolution(Variant::i4(70000));
    EXPECT_EQ(MGlobal::state().Aufloesung, 1280);
    ASSERT_EQ(station.reports().size(), 1u);
    // The width alone proves little, because 70000 wrapped to 4464 would be clamped to 1280 too;
    // the overflow report shows that the value was refused.
    EXPECT_EQ(station.reports()[0].number, 6.0);
}

TEST_F(GeometryTest, CaptionAtTheDesignResolutionKeepsItsPlaceAndRoundsItsFontClass) {
    resolution(Variant::i2(1280));
    auto caption = placeCaption(26.25);
    // The size in the font class is a whole number, so 26.25 becomes 26.
    EXPECT_EQ(caption->fontClass(), "LSU26");
    EXPECT_EQ(caption->rect().top, 1560);
    EXPECT_EQ(caption->rect().width, 16500);
    EXPECT_TRUE(station.calls("Überschrift", "Width").empty()) << "a zero length is left alone at the design";
}

TEST_F(GeometryTest, CaptionAt1024IsScaledToWholePixelsWithItsFontScaledAndBounded) {
    resolution(Variant::i2(1024));
    auto caption = placeCaption(16);
    // The font follows the vertical factor: 16 * 0.75 = 12.
    EXPECT_EQ(caption->fontClass(), "LSU12");
    EXPECT_EQ(caption->rect().top, 1170);     // 1560 * 0.75 = 78 px
    EXPECT_EQ(caption->rect().width, 13200);  // 16500 * 0.8 = 880 px
    EXPECT_EQ(caption->rect().height, 510);   // 680 * 0.75 = 34 px
    EXPECT_EQ(caption->rect().left, 0);
    EXPECT_EQ(placeCaption(10)->fontClass(), "LSU8") << "7 points are raised to the minimum";
}

TEST_F(GeometryTest, RightToLeftClientsMirrorTheCaptionAlignment) {
    // Alignments 0, 1 and 2 move up by 3 to their mirrored counterparts; 4 is already mirrored and
    // must not move again.
    struct Row {
        std::int16_t before, after;
    } rows[] = {{0, 3}, {1, 4}, {2, 5}, {4, 4}};
    for (std::int16_t width : {1280, 800}) {
        for (const Row& row : rows) {
            resolution(Variant::i2(width), true);
            EXPECT_EQ(placeCaption(26.25, row.before)->alignment(), row.after) << width << " " << row.before;
        }
    }
    // Mirroring needs both a font adaptation and an alignment that is not fixed; the two cases
    // below switch off one each.
    resolution(Variant::i2(1280), true);
    EXPECT_EQ(placeCaption(26.25, 1, -1, 1)->alignment(), 1) << "a fixed alignment stays";
    auto untouched = placeCaption(26.25, 1, 0);
    EXPECT_EQ(untouched->alignment(), 1) << "no font adaptation, no mirroring";
    EXPECT_EQ(untouched->fontClass(), "");
}

TEST_F(GeometryTest, NonZeroLengthsAreSetAsGivenAndOtherControlsGetTheirFontSize) {
    resolution(Variant::i2(800));
    auto footer = makeRef<ctl::Footer>();
    footer->site("Fußzeile", {0, 13740, 19200, 1620}, {});
    footer->font().size = 8.25;
    Ref<Dispatch> objekt(footer.get());
    // The caller has already scaled these lengths: 1620 * 0.5859375 = 949.21875. The result keeps
    // the fraction, so lengths that are not zero are neither scaled again nor rounded to whole
    // pixels.
    float h = 1620.0f * MGlobal::state().FaktorY, l = 0, t = 13740.0f * MGlobal::state().FaktorY,
          w = 19200.0f * 0.625f;
    std::int16_t adapt = -1, minFont = 8, base = 1280, tx = 15, ty = 15, fixed = 0;
    MGlobal::PosObjekt(objekt, h, l, t, w, adapt, minFont, base, tx, ty, fixed);
    EXPECT_EQ(footer->rect().height, 949.21875f);
    EXPECT_EQ(footer->rect().top, 8050.78125f);
    EXPECT_EQ(footer->rect().width, 12000.0f);
    EXPECT_EQ(footer->font().size, 8) << "4.83 points raised to the minimum of 8";
}

TEST_F(GeometryTest, AControlWithoutAFontFailsOnlyThoseStatements) {
    resolution(Variant::i2(1024));
    // With an empty reference the statements that need the object fail with 91. Each failure is
    // reported under PosObjekt, and the call still returns.
    Ref<Dispatch> nothing;
    float h = 100, l = 0, t = 0, w = 0;
    std::int16_t adapt = -1, minFont = 8, base = 1280, tx = 15, ty = 15, fixed = 0;
    MGlobal::PosObjekt(nothing, h, l, t, w, adapt, minFont, base, tx, ty, fixed);
    ASSERT_FALSE(station.reports().empty());
    for (const auto& r : station.reports()) {
        EXPECT_EQ(r.procedure, "PosObjekt");
        EXPECT_EQ(r.number, 91.0);
    }
}

}  // namespace
}  // namespace cab
