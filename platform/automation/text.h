#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cab {

// Character-wise operations on the page's UTF-8 strings, counting characters, not bytes (the
// counting and cutting from the front live with the UTF-8 decoder in platform/os/utf8.h).

// The last `count` characters of `text` (all of it when it is shorter).
[[nodiscard]] std::string_view rightCharacters(std::string_view text, std::size_t count);
// Upper case of ASCII and the Latin-1 letters (ä -> Ä; ß and ÿ stay), as the page compares texts.
[[nodiscard]] std::string upperCase(std::string_view text);

}  // namespace cab
