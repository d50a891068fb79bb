/*
 * Tests the folding of letters and the comparison and hashing of UTF-8 names built on the same
 * idea of equal letters.
 */
#include "platform/os/letter_case.h"

#include <gtest/gtest.h>

namespace cab::os {
namespace {

// The pairs cover places where the distance changes: A to a is 32, U+0100 to U+0101 is 1, and
// U+0178 folds down to U+00FF.
TEST(LetterCase, FoldsCapitalsToSmallLetters) {
    const std::pair<char32_t, char32_t> pairs[] = {
        {U'A', U'a'}, {U'Z', U'z'}, {U'À', U'à'}, {U'Ö', U'ö'}, {U'Þ', U'þ'}, {U'Ā', U'ā'},
        {U'Ĳ', U'ĳ'}, {U'Ĺ', U'ĺ'}, {U'Ň', U'ň'}, {U'Ŋ', U'ŋ'}, {U'Œ', U'œ'}, {U'Š', U'š'},
        {U'Ŷ', U'ŷ'}, {U'Ÿ', U'ÿ'}, {U'Ź', U'ź'}, {U'Ž', U'ž'},
    };
    for (const auto& [capital, small] : pairs) {
        EXPECT_EQ(foldLetterCase(capital), small) << static_cast<std::uint32_t>(capital);
        EXPECT_EQ(foldLetterCase(small), small) << static_cast<std::uint32_t>(small);
    }
}

// Many of these border on or lie within the ranges of capitals: adding 32 to the multiplication
// sign U+00D7 would give the division sign U+00F7.
TEST(LetterCase, LeavesEverythingElse) {
    for (const char32_t c : {U'0', U'[', U'@', U'`', U'{', U'×', U'ß', U'÷', U'İ', U'ı', U'ĸ', U'ŉ', U'ſ',
                             U'Ω', U'Ж', U'€', U'\uFFFD'})
        EXPECT_EQ(foldLetterCase(c), c) << static_cast<std::uint32_t>(c);
}

TEST(LetterCase, ComparesAndHashesNamesAlike) {
    // The last pair shows that a byte which is not valid UTF-8 counts as U+FFFD, so names of
    // different byte length can be equal.
    const std::pair<const char*, const char*> same[] = {
        {"", ""}, {"Main", "mAIN"}, {"GRÜNE Ÿ", "grüne ÿ"}, {"Œuvre", "œUVRE"}, {"a\xFF", "A\xEF\xBF\xBD"}};
    for (const auto& [a, b] : same) {
        EXPECT_TRUE(equalIgnoringCase(a, b)) << a << " / " << b;
        EXPECT_EQ(hashIgnoringCase(a), hashIgnoringCase(b)) << a << " / " << b;
    }
    const std::pair<const char*, const char*> different[] = {
        {"Main", "Mai"}, {"Main", "Main "}, {"ß", "ss"}, {"a", "à"}, {"", "a"}};
    for (const auto& [a, b] : different) EXPECT_FALSE(equalIgnoringCase(a, b)) << a << " / " << b;
}

}  // namespace
}  // namespace cab::os
