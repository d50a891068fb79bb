#pragma once

#include <optional>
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

// UTF-16 text (little-endian unless bigEndian, no byte-order mark) as UTF-8: an unpaired surrogate
// becomes U+FFFD and an odd last byte is dropped. May throw std::bad_alloc.
[[nodiscard]] std::string utf16ToUtf8(std::string_view bytes, bool bigEndian);

// The iconv name of a Windows ANSI code page by its number (1252 gives "WINDOWS-1252", 65001
// "UTF-8"), or nullopt for a number that is no ANSI code page of a station. Never fails.
[[nodiscard]] std::optional<std::string> codePageByNumber(unsigned number);

// True if codePage (an iconv name, letter case ignored) is one of the stations' ANSI code pages,
// all of which keep the bytes 0 to 127 as ASCII. Never fails.
[[nodiscard]] bool isAsciiBasedCodePage(std::string_view codePage);

}  // namespace cab::os
