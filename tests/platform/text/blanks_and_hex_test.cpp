/*
 * Checks trimming of blanks and the conversion between numbers and hexadecimal digits, mostly
 * through tables of input and expected result.
 */
#include <gtest/gtest.h>

#include "platform/text/blanks.h"
#include "platform/text/hex.h"

namespace cab {
namespace {

TEST(Blanks, TrimsSpacesAndTabsAtBothEnds) {
    // Line ends are not blanks by default: " a\r" loses its space but keeps the carriage return.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""}, {" \t ", ""}, {"a", "a"}, {"\t a b \t", "a b"}, {" a\r", "a\r"}, {"a\n", "a\n"},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(trimmed(text), want) << text;
    // A second argument replaces the default set, so here the carriage returns go as well.
    EXPECT_EQ(trimmed(" \ra b\r\r", " \t\r"), "a b");
    EXPECT_EQ(trimmedEnd("  a \t"), "  a");
    EXPECT_EQ(trimmedEnd(" \t"), "");
}

TEST(Hex, FormatsWithTheWidthAsAMinimum) {
    EXPECT_EQ(hexDigits(0), "0");
    EXPECT_EQ(hexDigits(0, 4), "0000");
    EXPECT_EQ(hexDigits(0xAB, 4), "00AB");
    // The width pads but never cuts: five digits stay five at width 2.
    EXPECT_EQ(hexDigits(0x12345, 2), "12345");
    EXPECT_EQ(hexDigits(0xFFFFFFFFFFFFFFFFull), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(hexNumber(0x8007000Eu, 8), "0x8007000E");
    EXPECT_EQ(hexNumber(0x20), "0x20");
    std::string out = "#";
    appendHex(out, 0xC0FFEE, 6, HexCase::Lower);
    EXPECT_EQ(out, "#c0ffee");
}

TEST(Hex, ReadsDigitsOfEitherCase) {
    // The rejected characters are the direct neighbours of the three digit ranges, where a bound
    // off by one would show.
    const std::pair<char, int> cases[] = {{'0', 0},  {'9', 9},  {'a', 10}, {'F', 15}, {'g', -1},
                                          {'G', -1}, {'/', -1}, {':', -1}, {'@', -1}, {'`', -1}};
    for (const auto& [c, value] : cases) EXPECT_EQ(hexDigitValue(c), value) << c;
}

}  // namespace
}  // namespace cab
