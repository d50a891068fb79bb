#include "platform/os/code_page.h"

#include <windows.h>

#include <cctype>
#include <charconv>
#include <optional>
#include <stdexcept>

#include "platform/text/utf8.h"

namespace cab::os {
namespace {

// The names the settings use ("UTF-8", "WINDOWS-1252", "CP1252", "1252") as the system's numbers.
std::optional<UINT> codePageNumber(const std::string& name) {
    std::string upper;
    for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "UTF-8" || upper == "UTF8") return CP_UTF8;
    if (upper == "LATIN1") upper = "ISO-8859-1";
    std::string_view digits = upper;
    unsigned offset = 0;
    if (digits.substr(0, 9) == "ISO-8859-") {
        digits.remove_prefix(9);
        offset = 28590;  // the system numbers ISO 8859-n as 28590 + n
    }
    for (std::string_view prefix : {"WINDOWS-", "CP"})
        if (digits.substr(0, prefix.size()) == prefix) digits.remove_prefix(prefix.size());
    unsigned number = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty()) return std::nullopt;
    number += offset;
    CPINFO info{};
    if (!GetCPInfo(number, &info)) return std::nullopt;
    return number;
}

}  // namespace

bool isKnownCodePage(const std::string& codePage) {
    return codePageNumber(codePage).has_value();
}

std::string toUtf8(std::string_view bytes, const std::string& codePage) {
    const auto number = codePageNumber(codePage);
    if (!number) throw std::invalid_argument("the system does not know the code page " + codePage);
    // UTF-8 reads as our own decoder reads it (one U+FFFD for every byte that is not UTF-8), the same
    // on every system.
    if (*number == CP_UTF8) return toValidUtf8(bytes);
    if (bytes.empty()) return {};
    const int size = static_cast<int>(bytes.size());
    const int length = MultiByteToWideChar(*number, 0, bytes.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(*number, 0, bytes.data(), size, wide.data(), length);
    const int utf8Length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(utf8Length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, out.data(), utf8Length, nullptr, nullptr);
    return toValidUtf8(out);
}

}  // namespace cab::os
