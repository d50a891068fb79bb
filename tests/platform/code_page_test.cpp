#include "platform/os/code_page.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "platform/text/utf8.h"

namespace cab::os {
namespace {

struct ConversionCase {
    std::string bytes;
    std::string codePage;
    std::string utf8;
};

const ConversionCase kConversions[] = {
    {"", "UTF-8", ""},
    {"plain", "WINDOWS-1252", "plain"},
    {"\xE4\xDF\x80\x8A\x9F", "WINDOWS-1252", "äß€ŠŸ"},
    {"a\x81\x8D\x8F\x90\x9D"
     "z",
     "WINDOWS-1252", "a\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDz"},  // unassigned in 1252
    {"\xE4\xDF", "ISO-8859-1", "äß"},
    {"\xC3\xA4", "UTF-8", "ä"},
    {"\xC3", "UTF-8", "\uFFFD"},
    {"\xF8\x88\x80\x80\x80", "UTF-8", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
    // ISO-2022-JP shifts in and out; the state has to be kept across the text.
    {"\x1B$B0!\x1B(B!", "ISO-2022-JP", "亜!"},
};

TEST(CodePage, ConvertsToWellFormedUtf8) {
    for (const auto& c : kConversions) {
        const std::string got = toUtf8(c.bytes, c.codePage);
        EXPECT_EQ(got, c.utf8) << c.codePage << ' ' << testing::PrintToString(c.bytes);
        EXPECT_TRUE(isValidUtf8(got));
    }
}

TEST(CodePage, GrowsTheResultBeyondItsFirstGuess) {
    const std::string euros(100'000, '\x80');
    const std::string got = toUtf8(euros, "WINDOWS-1252");
    EXPECT_EQ(got.size(), 300'000u);
    EXPECT_EQ(countCharacters(got), 100'000u);
    const std::string bad(50'000, '\xFF');
    EXPECT_EQ(countCharacters(toUtf8(bad, "UTF-8")), 50'000u);
}

TEST(CodePage, UnknownCodePageIsRefused) {
    EXPECT_TRUE(isKnownCodePage("UTF-8"));
    EXPECT_TRUE(isKnownCodePage("WINDOWS-1252"));
    EXPECT_FALSE(isKnownCodePage("NO-SUCH-CODE-PAGE"));
    EXPECT_FALSE(isKnownCodePage(""));
    EXPECT_THROW((void)toUtf8("x", "NO-SUCH-CODE-PAGE"), std::invalid_argument);
}

}  // namespace
}  // namespace cab::os
