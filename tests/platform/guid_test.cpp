/*
 * Tests how a Guid is read from text, printed and laid out as bytes.
 */
#include "platform/automation/guid.h"

#include <gtest/gtest.h>

namespace cab {
namespace {

TEST(Guid, ParsesBracedAndBareFormsAndPrintsUpperCase) {
    const auto g = Guid::parse("{5851306f-32cc-11d4-8aee-0020cb081f7a}");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->data1, 0x5851306Fu);
    EXPECT_EQ(g->data4[7], 0x7A);
    EXPECT_EQ(g->toString(), "{5851306F-32CC-11D4-8AEE-0020CB081F7A}");
    EXPECT_EQ(Guid::parse("5851306F-32CC-11D4-8AEE-0020CB081F7A"), g);
}

// The cases are, in order: no text, empty braces, a digit short, a wrong separator, a letter that
// is no hexadecimal digit and a missing closing brace.
TEST(Guid, RefusesMalformedText) {
    for (const char* bad :
         {"", "{}", "{5851306F-32CC-11D4-8AEE-0020CB081F7}", "{5851306F_32CC-11D4-8AEE-0020CB081F7A}",
          "{5851306G-32CC-11D4-8AEE-0020CB081F7A}", "{5851306F-32CC-11D4-8AEE-0020CB081F7A"})
        EXPECT_FALSE(Guid::parse(bad)) << bad;
}

TEST(Guid, BytesAreLittleEndianInTheFirstThreeFields) {
    // The field 3672F44E is stored as 4E F4 72 36, while the last eight bytes keep the order of
    // the text.
    const auto b = Guid::of("{3672F44E-A9FC-47E1-AB63-C90D5190E563}").bytes();
    EXPECT_EQ(b[0], 0x4E);
    EXPECT_EQ(b[3], 0x36);
    EXPECT_EQ(b[4], 0xFC);
    EXPECT_EQ(b[6], 0xE1);
    EXPECT_EQ(b[8], 0xAB);
    EXPECT_EQ(b[15], 0x63);
}

}  // namespace
}  // namespace cab
