/*
 * Checks case conversion on three levels: single characters, whole UTF-8 texts and names compared
 * or hashed without regard to case. The character tests fix which letters form pairs and that
 * folding and raising undo each other; the text tests add what happens to bytes that are not
 * UTF-8. A last test covers the narrower ASCII rule, which leaves letters such as Ä alone.
 */
#include "platform/text/letter_case.h"

#include <gtest/gtest.h>

namespace cab {
namespace {

TEST(LetterCase, FoldsCapitalsToSmallLetters) {
    // In the range from U+0100 capitals are even in some stretches (Ā U+0100, Ŋ U+014A) and odd in
    // others (Ĺ U+0139, Ź U+0179), so one parity rule would fail. Ÿ (U+0178) even pairs with ÿ
    // (U+00FF), far below it.
    const std::pair<char32_t, char32_t> pairs[] = {
        {U'A', U'a'}, {U'Z', U'z'}, {U'À', U'à'}, {U'Ö', U'ö'}, {U'Þ', U'þ'}, {U'Ā', U'ā'},
        {U'Ĳ', U'ĳ'}, {U'Ĺ', U'ĺ'}, {U'Ň', U'ň'}, {U'Ŋ', U'ŋ'}, {U'Œ', U'œ'}, {U'Š', U'š'},
        {U'Ŷ', U'ŷ'}, {U'Ÿ', U'ÿ'}, {U'Ź', U'ź'}, {U'Ž', U'ž'},
    };
    for (const auto& [capital, small] : pairs) {
        EXPECT_EQ(foldLetterCase(capital), small) << static_cast<std::uint32_t>(capital);
        EXPECT_EQ(foldLetterCase(small), small) << static_cast<std::uint32_t>(small);
        EXPECT_EQ(upperLetterCase(small), capital) << static_cast<std::uint32_t>(small);
        EXPECT_EQ(upperLetterCase(capital), capital) << static_cast<std::uint32_t>(capital);
    }
}

TEST(LetterCase, LeavesEverythingElse) {
    // Several of these would fall to a plain "add 32" rule: × and ÷ lie 32 apart amid the letters,
    // and so do ß and ÿ, which are no pair. Others, such as ı, ſ and µ, have a Unicode capital
    // that would not fold back to them.
    for (const char32_t c : {U'0', U'[', U'@', U'`', U'{', U'×', U'ß', U'÷', U'İ', U'ı',
                             U'ĸ', U'ŉ', U'ſ', U'µ', U'Ω', U'ω', U'Ж', U'ж', U'€', U'\uFFFD'}) {
        EXPECT_EQ(foldLetterCase(c), c) << static_cast<std::uint32_t>(c);
        EXPECT_EQ(upperLetterCase(c), c) << static_cast<std::uint32_t>(c);
    }
}

// Upper and folded case are one rule seen from its two sides.
TEST(LetterCase, UpperCaseUndoesFoldingAndNothingElse) {
    for (char32_t c = 0; c < 0x200; ++c) {
        const auto code = static_cast<std::uint32_t>(c);
        // Characters that folding leaves alone are skipped; they have nothing to undo.
        if (foldLetterCase(c) != c) {
            EXPECT_EQ(upperLetterCase(foldLetterCase(c)), c) << code;
        }
        if (upperLetterCase(c) != c) {
            EXPECT_EQ(foldLetterCase(upperLetterCase(c)), c) << code;
        }
    }
}

TEST(LetterCase, UpperCaseOfATextKeepsBadBytes) {
    // Bad bytes are copied as they are, not replaced by U+FFFD, and ß stays because no single
    // capital is used for it. The literals are split after \xFF and the like because a following b
    // would be read as one more hex digit.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"true", "TRUE"},
        {"vwsIndex", "VWSINDEX"},
        {"grüße ÿ œ", "GRÜßE Ÿ Œ"},
        {"a\xFF"
         "b\xC3",
         "A\xFF"
         "B\xC3"},
        {"ω€", "ω€"},
    };
    for (const auto& [text, upper] : cases) EXPECT_EQ(upperCase(text), upper) << text;
}

TEST(LetterCase, ComparesAndHashesNamesAlike) {
    // The last pair matches because a bad byte compares as U+FFFD, the character that EF BF BD
    // encodes. Equal names must also hash alike, or a hashed lookup would miss them.
    const std::pair<const char*, const char*> same[] = {
        {"", ""}, {"Main", "mAIN"}, {"GRÜNE Ÿ", "grüne ÿ"}, {"Œuvre", "œUVRE"}, {"a\xFF", "A\xEF\xBF\xBD"}};
    for (const auto& [a, b] : same) {
        EXPECT_TRUE(equalIgnoringCase(a, b)) << a << " / " << b;
        EXPECT_EQ(hashIgnoringCase(a), hashIgnoringCase(b)) << a << " / " << b;
    }
    // Hashes are not compared here, since different names may share one.
    const std::pair<const char*, const char*> different[] = {
        {"Main", "Mai"}, {"Main", "Main "}, {"ß", "ss"}, {"a", "à"}, {"", "a"}};
    for (const auto& [a, b] : different) EXPECT_FALSE(equalIgnoringCase(a, b)) << a << " / " << b;
}

TEST(LetterCase, TheAsciiRuleKnowsOnlyAToZ) {
    EXPECT_TRUE(equalIgnoringAsciiCase("HKEY_Classes_Root\\CLSID", "hkey_classes_root\\clsid"));
    EXPECT_TRUE(equalIgnoringAsciiCase("", ""));
    EXPECT_FALSE(equalIgnoringAsciiCase("Ä", "ä"));
    EXPECT_FALSE(equalIgnoringAsciiCase("abc", "abcd"));
    EXPECT_FALSE(equalIgnoringAsciiCase("[", "{"));  // 0x5B and 0x7B lie 32 apart too
    EXPECT_EQ(asciiLowerCase("LocalHost:80 ÄÖ"), "localhost:80 ÄÖ");
    EXPECT_EQ(asciiLower('@'), '@');
    EXPECT_EQ(asciiLower('Z'), 'z');
}

}  // namespace
}  // namespace cab
