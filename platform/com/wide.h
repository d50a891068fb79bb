#pragma once

#include <string>
#include <string_view>

namespace cab::com {

// The page's strings are UTF-8; the system's wide strings are UTF-16. Both conversions are exact for
// well-formed text; a malformed byte or a lone surrogate becomes U+FFFD, as the system converts them.
[[nodiscard]] std::wstring widen(std::string_view utf8);
[[nodiscard]] std::string narrow(std::wstring_view utf16);

// Text in the system's ANSI code page and back, as the "A" functions of the system take and give it.
// What the code page cannot hold becomes its default character ('?').
[[nodiscard]] std::string toAnsi(std::string_view utf8);
[[nodiscard]] std::string fromAnsi(std::string_view ansi);

}  // namespace cab::com
