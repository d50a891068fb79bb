#pragma once

#include <cstddef>
#include <string_view>

namespace cab::os {

// The small letter of character for ASCII, Latin-1 and Latin Extended-A capitals (the letters a
// Windows-1252 file can hold); any other character comes back as it is. Never fails.
[[nodiscard]] char32_t foldLetterCase(char32_t character);

// True if a and b (UTF-8; bad bytes count as U+FFFD) are the same text once every character is folded
// with foldLetterCase. Never fails.
[[nodiscard]] bool equalIgnoringCase(std::string_view a, std::string_view b);

// A hash of text that agrees with equalIgnoringCase: texts equal ignoring case hash alike. Never fails.
[[nodiscard]] std::size_t hashIgnoringCase(std::string_view text);

// Hash and equality for unordered containers keyed by names that are compared ignoring case.
struct NameHash {
    [[nodiscard]] std::size_t operator()(std::string_view text) const { return hashIgnoringCase(text); }
};
struct NameEqual {
    [[nodiscard]] bool operator()(std::string_view a, std::string_view b) const {
        return equalIgnoringCase(a, b);
    }
};

}  // namespace cab::os
