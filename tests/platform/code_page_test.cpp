/*
 * Checks the conversion of station text from its code page, or from UTF-16, to UTF-8. Tables of
 * bytes and expected text cover the ordinary characters as well as unassigned, broken and cut-off
 * input, which has to come out as valid UTF-8 instead of failing. An unknown code page name, by
 * contrast, is an error. Further tests cover the lookup of code pages by number and the question
 * which of them leave ASCII text unchanged.
 */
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

// Broken UTF-8 gives one U+FFFD for each byte that cannot be used: F8 starts no valid sequence and
// the four bytes behind it are stray continuations, hence five. In the ISO-2022-JP row the byte
// '!' is the second half of a character while shifted in and an exclamation mark after the shift
// out.
const ConversionCase kConversions[] = {
    {"", "UTF-8", ""},
    {"plain", "WINDOWS-1252", "plain"},
    {"\xE4\xDF\x80\x8A\x9F", "WINDOWS-1252", "äß€ŠŸ"},
    {"a\x81\x8D\x8F\x90\x9D"
     "z",
     "WINDOWS-1252", "a\u0081\u008D\u008F\u0090\u009Dz"},  // unassigned in 1252: the system's C1 controls
    {"\x98", "CP1251", "\u0098"},
    {"\xAA\x81", "WINDOWS-1253", "\uFFFD\u0081"},  // above 0x9F the system has no C1 control
    {"\x81", "UTF-8", "\uFFFD"},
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
        // Checked apart from the comparison, so that a wrong expectation in the table cannot let
        // malformed output pass.
        EXPECT_TRUE(isValidUtf8(got));
    }
}

TEST(CodePage, GrowsTheResultBeyondItsFirstGuess) {
    // In this code page 0x80 is the euro sign, three bytes in UTF-8, so the result is three times
    // as long as the input. The invalid bytes below grow the same way, by replacement characters.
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
    // The name is refused even though the text is plain ASCII and would need no conversion.
    EXPECT_THROW((void)toUtf8("x", "NO-SUCH-CODE-PAGE"), std::invalid_argument);
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct Utf16Case {
    const char* name;
    std::string bytes;
    bool bigEndian;
    std::string utf8;
};

using namespace std::string_literals;

// The s suffix keeps the zero bytes inside the literals. A high and a low surrogate join into one
// character: D83D and DE00 give U+1F600. A surrogate without its partner becomes U+FFFD and does
// not swallow its neighbour, so of two high ones the second still pairs with the low one behind
// it. A single byte left at the end is dropped without a replacement.
const Utf16Case kUtf16Cases[] = {
    {"Empty", "", false, ""},
    {"AsciiLittleEndian", "A\0z\0"s, false, "Az"},
    {"AsciiBigEndian", "\0A\0z"s, true, "Az"},
    {"TwoAndThreeByteCharacters", "\xFC\0\xAC\x20"s, false, "ü€"},
    {"SurrogatePair", "\xD8\x3D\xDE\x00"s, true, "😀"},
    {"LowSurrogateAlone", "\x00\xDEx\0"s, false, "\uFFFDx"},
    {"HighSurrogateAtTheEnd", "x\0\x3D\xD8"s, false, "x\uFFFD"},
    {"TwoHighSurrogates", "\x3D\xD8\x3D\xD8\x00\xDE"s, false, "\uFFFD😀"},
    {"OddLastByteDropped", "x\0y"s, false, "x"},
};

class Utf16 : public ::testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16, DecodesToUtf8) {
    const Utf16Case& c = GetParam();
    EXPECT_EQ(utf16ToUtf8(c.bytes, c.bigEndian), c.utf8);
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf16, ::testing::ValuesIn(kUtf16Cases),
                         [](const ::testing::TestParamInfo<Utf16Case>& info) { return info.param.name; });

TEST(CodePage, StationCodePagesByNumberAreKnownToIconv) {
    // The numbers include multi-byte code pages; in those, too, brackets, letters, digits and line
    // ends must come through unchanged, so that the structure of a settings text stays readable.
    for (const unsigned number : {874u, 932u, 936u, 949u, 950u, 1250u, 1251u, 1252u, 1253u, 1254u, 1255u,
                                  1256u, 1257u, 1258u, 65001u}) {
        const auto name = codePageByNumber(number);
        ASSERT_TRUE(name) << number;
        EXPECT_TRUE(isKnownCodePage(*name)) << *name;
        EXPECT_TRUE(isAsciiBasedCodePage(*name)) << *name;
        EXPECT_EQ(toUtf8("[Main]\r\nA=1", *name), "[Main]\r\nA=1") << *name;
    }
    EXPECT_EQ(codePageByNumber(1252), "WINDOWS-1252");
    EXPECT_EQ(codePageByNumber(65001), "UTF-8");
    // Numbers outside the list have no name, among them 1259, just past the run from 1250 to 1258.
    for (const unsigned number : {0u, 437u, 1200u, 1259u, 65000u})
        EXPECT_FALSE(codePageByNumber(number)) << number;
}

TEST(CodePage, OnlyTheStationsCodePagesCountAsAsciiBased) {
    // Case does not matter in the names.
    EXPECT_TRUE(isAsciiBasedCodePage("windows-1252"));
    EXPECT_TRUE(isAsciiBasedCodePage("utf-8"));
    EXPECT_FALSE(isAsciiBasedCodePage("UTF-16"));
    // This code page can be converted, as the table above shows, but its shifted text consists of
    // bytes that look like ASCII.
    EXPECT_FALSE(isAsciiBasedCodePage("ISO-2022-JP"));
    EXPECT_FALSE(isAsciiBasedCodePage(""));
}

}  // namespace
}  // namespace cab::os
