#pragma once

#include <string_view>

namespace cab {

// The blanks that surround names and values in our text formats: space and tab.
inline constexpr std::string_view Blanks = " \t";

// text without the characters of `blanks` at either end. Never fails.
[[nodiscard]] constexpr std::string_view trimmed(std::string_view text, std::string_view blanks = Blanks) {
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// text without the characters of `blanks` at its end. Never fails.
[[nodiscard]] constexpr std::string_view trimmedEnd(std::string_view text, std::string_view blanks = Blanks) {
    const std::size_t last = text.find_last_not_of(blanks);
    return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

}  // namespace cab
