#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cab {

// Character-wise operations on the page's UTF-8 strings, counting characters, not bytes.
[[nodiscard]] std::size_t characterCount(std::string_view text);
[[nodiscard]] std::string_view leftCharacters(std::string_view text, std::size_t count);
[[nodiscard]] std::string_view rightCharacters(std::string_view text, std::size_t count);
// Upper case of ASCII and the Latin-1 letters (ä -> Ä; ß and ÿ stay), as the page compares names.
[[nodiscard]] std::string upperCase(std::string_view text);

}  // namespace cab
