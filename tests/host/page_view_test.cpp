/*
 * Checks the conversions that turn the page's values into what a browser shows: colours, font
 * classes, alignments, variable values and picture addresses. They are plain functions without
 * shared state, so each test compares inputs with outputs directly.
 */
#include "host/page_view.h"

#include <gtest/gtest.h>

namespace cab::host {
namespace {

TEST(PageView, ColoursAreBlueGreenRedInTheLowBytes) {
    struct Case {
        // Red is the lowest byte, so 0x123456 is read as 56, 34, 12. With the top bit set the low
        // part is the index of a system colour instead.
        std::int32_t colour;
        const char* css;
    } cases[] = {
        {0x0000FF, "#ff0000"},  // the page's red
        {0x00FFFF, "#ffff00"},  // its yellow
        {0xC0C0C0, "#c0c0c0"},  // its grey
        {0x123456, "#563412"},
        {0, "#000000"},
        {static_cast<std::int32_t>(0x8000000F), "#f0f0f0"},  // the button face a new control has
        {static_cast<std::int32_t>(0x80000005), "#ffffff"},
        {0x7F000000 | 0x0000FF, "#ff0000"},  // bits above the colour are not shown
    };
    for (const Case& c : cases) EXPECT_EQ(cssColour(c.colour), c.css) << std::hex << c.colour;
}

TEST(PageView, FontClasses) {
    const auto lsu = fontOfClass("LSU26");
    ASSERT_TRUE(lsu);
    EXPECT_EQ(lsu->family, "Lucida Sans Unicode");
    EXPECT_EQ(lsu->points, 26);
    const auto other = fontOfClass("ARIAL8");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->family, "ARIAL");
    EXPECT_EQ(other->points, 8);
    // A class is letters followed by a size: refused are a missing part, size 0, five digits and a
    // sign.
    for (const char* bad : {"", "LSU", "26", "LSU0", "LSU12345", "LSU-3"})
        EXPECT_FALSE(fontOfClass(bad)) << bad;
}

TEST(PageView, AlignmentsAndTheirMirrors) {
    // Value a + 3 is the mirror of a: 0 is left and 3 right, 2 is right and 5 left. Values outside
    // 0 to 5 fall back to left.
    const char* expected[] = {"left", "center", "right", "right", "center", "left"};
    for (int a = 0; a <= 5; ++a) EXPECT_STREQ(textAlignOf(a), expected[a]) << a;
    EXPECT_STREQ(textAlignOf(9), "left");
}

TEST(PageView, VariableValuesKeepTheirType) {
    EXPECT_EQ(variableValue(Variant::i2(-3)), -3);
    EXPECT_EQ(variableValue(Variant::ui1(200)), 200);
    EXPECT_EQ(variableValue(Variant::boolean(true)), true);
    EXPECT_EQ(variableValue(Variant::r8(1.5)), 1.5);
    EXPECT_EQ(variableValue(Variant::text("Filler")), "Filler");
    EXPECT_EQ(variableTypeName(vt::I2), "I2");
    // The ByRef flag is dropped before the type is named.
    EXPECT_EQ(variableTypeName(vt::Bool | vt::ByRef), "BOOL");
    EXPECT_EQ(variableTypeName(vt::UI1), "UI1");
}

TEST(PageView, PictureNamesAreEncodedIntoTheirUrl) {
    EXPECT_EQ(pictureUrl("Standard\\F_Help_1280.gif"), "/api/picture?name=Standard%5CF_Help_1280.gif");
    EXPECT_EQ(pictureUrl("a b&c=d"), "/api/picture?name=a%20b%26c%3Dd");
    // Encoding works on UTF-8 bytes, so this one letter gives two escapes.
    EXPECT_EQ(pictureUrl("Ü"), "/api/picture?name=%C3%9C");
}

}  // namespace
}  // namespace cab::host
