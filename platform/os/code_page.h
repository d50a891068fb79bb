#pragma once

#include <string>
#include <string_view>

namespace cab::os {

// True if iconv can read text in codePage (an iconv name such as "UTF-8" or "WINDOWS-1252"). Never fails.
[[nodiscard]] bool isKnownCodePage(const std::string& codePage);

// bytes (text in codePage) as UTF-8, converted by iconv. Each byte that does not convert, and each
// byte of the result that is still not well-formed UTF-8 (iconv lets some through when reading UTF-8),
// becomes U+FFFD, so the result is always well-formed. Throws std::invalid_argument if codePage is not
// known to iconv, std::bad_alloc if memory runs out.
[[nodiscard]] std::string toUtf8(std::string_view bytes, const std::string& codePage);

}  // namespace cab::os
