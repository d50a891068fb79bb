/*
 * Checks the UTF-8 decoder and the functions that encode, validate, repair, count and cut text by
 * characters. One table of good and malformed byte strings serves both the decoding test and the
 * one comparing repair with the file reader's conversion. The rule running through the tests is
 * that each bad byte counts as one character of its own.
 */
#include "platform/text/utf8.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/os/code_page.h"

namespace cab {
namespace {

struct DecodeCase {
    std::string bytes;
    std::u32string characters;  // every character decodeUtf8 gives, in order
};

// A malformed sequence gives one U+FFFD per byte, not one in all: F4 90 80 80 would be U+110000,
// just past the last character, so it gives four. A sequence broken off by z still leaves the z to
// be read.
const DecodeCase kDecodeCases[] = {
    {"", U""},
    {"az", U"az"},
    {"\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", U"ä€😀"},
    {"\xEF\xBF\xBD", U"\uFFFD"},
    {"\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
    {"\x80", U"\uFFFD"},
    {"\xC1\xBF", U"\uFFFD\uFFFD"},            // overlong two bytes
    {"\xE0\x9F\xBF", U"\uFFFD\uFFFD\uFFFD"},  // overlong three bytes
    {"\xF0\x8F\xBF\xBF", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"\xED\xBF\xBF", U"\uFFFD\uFFFD\uFFFD"},  // surrogate
    {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"\xF5\x80", U"\uFFFD\uFFFD"},
    {"\xE2\x82", U"\uFFFD\uFFFD"},    // cut off by the end
    {"\xE2\x82z", U"\uFFFD\uFFFDz"},  // cut off by an ASCII byte
    {"\xF0\x9F\x98z", U"\uFFFD\uFFFD\uFFFDz"},
};

TEST(Utf8, DecodesCharactersAndRejectsEachBadByteAlone) {
    for (const auto& c : kDecodeCases) {
        std::u32string got;
        // decodeUtf8 moves the position itself; the loop ends only because every call takes at
        // least one byte, bad ones included.
        std::size_t position = 0;
        while (position < c.bytes.size()) got.push_back(decodeUtf8(c.bytes, position));
        EXPECT_EQ(got, c.characters) << testing::PrintToString(c.bytes);
        EXPECT_EQ(countCharacters(c.bytes), c.characters.size()) << testing::PrintToString(c.bytes);
    }
}

TEST(Utf8, AppendRoundTripsThroughDecode) {
    // The values sit on both sides of each change in encoded length: U+007F takes one byte and
    // U+0080 two, U+07FF two and U+0800 three, U+FFFF three and U+10000 four.
    for (const char32_t c :
         {U'\0', U'a', U'\u007F', U'\u0080', U'\u07FF', U'\u0800', U'\uFFFF', U'\U00010000', U'\U0010FFFF'}) {
        std::string bytes;
        appendUtf8(bytes, c);
        std::size_t position = 0;
        EXPECT_EQ(decodeUtf8(bytes, position), c);
        EXPECT_EQ(position, bytes.size());
    }
}

TEST(Utf8, ValidityTellsARealReplacementCharacterFromABadByte) {
    EXPECT_TRUE(isValidUtf8(""));
    // EF BF BD is a properly encoded U+FFFD, so the decoded character alone cannot tell whether
    // the input was bad.
    EXPECT_TRUE(
        isValidUtf8("a\xEF\xBF\xBD"
                    "b"));
    EXPECT_FALSE(isValidUtf8("a\xFF"));
    EXPECT_FALSE(isValidUtf8("\xC3"));
    EXPECT_EQ(toValidUtf8("a\xFF\xC3\xA4"), "a\uFFFDä");
    EXPECT_EQ(toValidUtf8("ok"), "ok");
}

// The default text goes through toValidUtf8, file text through iconv; both must give one rule.
TEST(Utf8, RepairAgreesWithReadingAFileAsUtf8) {
    for (const auto& c : kDecodeCases) {
        // The y after the case's bytes means that a sequence cut off by the end in the table is
        // here cut off by a letter.
        const std::string withText = "x" + c.bytes + "y\n";
        EXPECT_EQ(toValidUtf8(withText), os::toUtf8(withText, "UTF-8")) << testing::PrintToString(c.bytes);
    }
}

TEST(Utf8, FirstCharactersNeverCutsACharacter) {
    // The four characters take 1, 2, 3 and 4 bytes, so a count of 3 must give 6 bytes. A count
    // beyond the text gives all of it.
    const std::string text = "aä€😀";
    EXPECT_EQ(firstCharacters(text, 0), "");
    EXPECT_EQ(firstCharacters(text, 1), "a");
    EXPECT_EQ(firstCharacters(text, 2), "aä");
    EXPECT_EQ(firstCharacters(text, 3), "aä€");
    EXPECT_EQ(firstCharacters(text, 4), text);
    EXPECT_EQ(firstCharacters(text, 99), text);
    // Two bad bytes use up the count of 2, and they come back unchanged rather than repaired.
    EXPECT_EQ(firstCharacters("\xFF\xFFz", 2), "\xFF\xFF");
}

TEST(Utf8, LastCharactersNeverCutsACharacter) {
    const std::string text = "aä€😀";
    EXPECT_EQ(lastCharacters(text, 0), "");
    EXPECT_EQ(lastCharacters(text, 1), "😀");
    EXPECT_EQ(lastCharacters(text, 3), "ä€😀");
    EXPECT_EQ(lastCharacters(text, 4), text);
    EXPECT_EQ(lastCharacters(text, 99), text);
    // Counting from the end follows the same rule: each bad byte is one character, so the z is
    // left out.
    EXPECT_EQ(lastCharacters("z\xFF\xFF", 2), "\xFF\xFF");
}

}  // namespace
}  // namespace cab
