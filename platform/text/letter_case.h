#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cab {

// Two letter-case rules. The ASCII rule knows A to Z only: the registry, member names, HTTP headers.
// The Windows-1252 rule also pairs the Latin-1 and Latin Extended-A letters (the letters a
// Windows-1252 text can hold): the page's own texts and its INI files.

// ASCII: the small letter of c for A to Z, any other byte as it is. Never fails.
[[nodiscard]] constexpr char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
// ASCII: text with A to Z made small, every other byte kept; may throw std::bad_alloc.
[[nodiscard]] std::string asciiLowerCase(std::string_view text);
// ASCII: true if a and b have the same bytes once A to Z are made small. Never fails.
[[nodiscard]] bool equalIgnoringAsciiCase(std::string_view a, std::string_view b);

// Windows-1252: the small letter of character for a capital of ASCII, Latin-1 and Latin Extended-A;
// any other character comes back as it is. Never fails.
[[nodiscard]] char32_t foldLetterCase(char32_t character);
// Windows-1252: the capital of character for a small letter that foldLetterCase gives; ß, ĸ, ŉ and
// the letters without a partner come back as they are. Never fails.
[[nodiscard]] char32_t upperLetterCase(char32_t character);

// Windows-1252: text (UTF-8) with every small letter made a capital; bytes that are not UTF-8 are
// kept as they are. May throw std::bad_alloc.
[[nodiscard]] std::string upperCase(std::string_view text);

// Windows-1252: true if a and b (UTF-8; bad bytes count as U+FFFD) are the same text once every
// character is folded with foldLetterCase. Never fails.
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

}  // namespace cab
