// What reading a code page needs on every system: the stations' ANSI code pages and UTF-16.
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/code_page.h"
#include "platform/text/letter_case.h"
#include "platform/text/utf8.h"

namespace cab::os {
namespace {

// One row of the table searched in both directions: by number for the iconv name, and by name for
// membership.
struct AnsiCodePage {
    unsigned number;
    std::string_view iconvName;
};

// The ANSI code pages a station can run in, by their Windows numbers.
constexpr AnsiCodePage kAnsiCodePages[] = {
    {874, "CP874"},         {932, "CP932"},         {936, "CP936"},         {949, "CP949"},
    {950, "CP950"},         {1250, "WINDOWS-1250"}, {1251, "WINDOWS-1251"}, {1252, "WINDOWS-1252"},
    {1253, "WINDOWS-1253"}, {1254, "WINDOWS-1254"}, {1255, "WINDOWS-1255"}, {1256, "WINDOWS-1256"},
    {1257, "WINDOWS-1257"}, {1258, "WINDOWS-1258"}, {65001, "UTF-8"},
};

}  // namespace

// Walks the text in 16-bit units and joins each high surrogate with the low one after it. Halving
// the byte count drops an odd last byte: 5 bytes give 2 units.
std::string utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size() / 2 + bytes.size() / 8);
    const std::size_t units = bytes.size() / 2;
    const auto unit = [&](std::size_t i) -> char32_t {
        const auto first = static_cast<unsigned char>(bytes[2 * i]);
        const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
        return bigEndian ? (char32_t{first} << 8 | second) : (char32_t{second} << 8 | first);
    };
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t u = unit(i);
        // The i + 1 test keeps a high surrogate in the last unit from reading past the end; it
        // falls through to the replacement below.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const char32_t low = unit(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra ++i
                // skips the low half, which would otherwise be written again as unpaired.
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        appendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? kReplacementCharacter : u);
    }
    return out;
}

// 437, for instance, is not in the table and gives nullopt.
std::optional<std::string> codePageByNumber(unsigned number) {
    for (const AnsiCodePage& page : kAnsiCodePages)
        if (page.number == number) return std::string(page.iconvName);
    return std::nullopt;
}

// Matches the table's own spelling only: "windows-1252" is found, the alias "CP1252" is not.
bool isAsciiBasedCodePage(std::string_view codePage) {
    for (const AnsiCodePage& page : kAnsiCodePages)
        if (equalIgnoringCase(page.iconvName, codePage)) return true;
    return false;
}

}  // namespace cab::os
