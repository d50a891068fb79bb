#include "platform/os/letter_case.h"

#include <cstdint>

#include "platform/os/utf8.h"

namespace cab::os {

namespace {

// Reads the next folded character; ASCII skips the full decoder since names are mostly ASCII.
char32_t nextFolded(std::string_view text, std::size_t& position) {
    const auto byte = static_cast<unsigned char>(text[position]);
    if (byte < 0x80) {
        ++position;
        return (byte >= 'A' && byte <= 'Z') ? byte + ('a' - 'A') : byte;
    }
    return foldLetterCase(decodeUtf8(text, position));
}

}  // namespace

char32_t foldLetterCase(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c + (U'a' - U'A');
    if (c < 0xC0) return c;
    // Latin-1: À..Þ map to à..þ, except the multiplication sign.
    if (c <= 0xDE) return c == 0xD7 ? c : c + 0x20;
    if (c < 0x100 || c > 0x17F) return c;
    // Latin Extended-A pairs capitals with the small letter right after them; the pairs start on even
    // code points except in the two runs that start on odd ones. U+0130, U+0131, U+0138, U+0149 and
    // U+017F have no partner here.
    if (c == 0x178) return 0xFF;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 1) ? c + 1 : c;
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    return (c % 2 == 0) ? c + 1 : c;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (nextFolded(a, i) != nextFolded(b, j)) return false;
    }
    return i == a.size() && j == b.size();
}

std::size_t hashIgnoringCase(std::string_view text) {
    // FNV-1a over the folded characters.
    std::uint64_t hash = 0xCBF29CE484222325ull;
    std::size_t position = 0;
    while (position < text.size()) {
        hash ^= static_cast<std::uint64_t>(nextFolded(text, position));
        hash *= 0x100000001B3ull;
    }
    return static_cast<std::size_t>(hash);
}

}  // namespace cab::os
