#include "platform/text/letter_case.h"

#include <cstdint>

#include "platform/text/utf8.h"

namespace cab {

namespace {

// Reads the next folded character; ASCII skips the full decoder since names are mostly ASCII.
char32_t nextFolded(std::string_view text, std::size_t& position) {
    const auto byte = static_cast<unsigned char>(text[position]);
    if (byte < 0x80) {
        ++position;
        return static_cast<unsigned char>(asciiLower(static_cast<char>(byte)));
    }
    return foldLetterCase(decodeUtf8(text, position));
}

// Latin Extended-A pairs a capital with the small letter right after it. The pairs start on even code
// points except in the two runs that start on odd ones; U+0130, U+0131, U+0138, U+0149, U+0178 and
// U+017F stand outside the pairs.
bool pairsStartOdd(char32_t c) {
    return (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
}
bool paired(char32_t c) {
    return (c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177) ||
           pairsStartOdd(c);
}
bool firstOfPair(char32_t c) {
    return (c % 2 == 1) == pairsStartOdd(c);
}

}  // namespace

std::string asciiLowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = asciiLower(c);
    return out;
}

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

char32_t foldLetterCase(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c + (U'a' - U'A');
    if (c < 0xC0) return c;
    // Latin-1: À..Þ map to à..þ, except the multiplication sign.
    if (c <= 0xDE) return c == 0xD7 ? c : c + 0x20;
    if (c == 0x178) return 0xFF;
    return paired(c) && firstOfPair(c) ? c + 1 : c;
}

char32_t upperLetterCase(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - (U'a' - U'A');
    if (c < 0xE0) return c;
    // Latin-1: à..þ map to À..Þ, except the division sign; ÿ's capital lies in Latin Extended-A.
    if (c <= 0xFE) return c == 0xF7 ? c : c - 0x20;
    if (c == 0xFF) return 0x178;
    return paired(c) && !firstOfPair(c) ? c - 1 : c;
}

std::string upperCase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t position = 0;
    while (position < text.size()) {
        const auto byte = static_cast<unsigned char>(text[position]);
        if (byte < 0x80) {
            out += static_cast<char>(byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte);
            ++position;
            continue;
        }
        const std::size_t start = position;
        const char32_t c = decodeUtf8(text, position);
        if (c == kReplacementCharacter && position - start == 1)
            out += text[start];
        else
            appendUtf8(out, upperLetterCase(c));
    }
    return out;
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

}  // namespace cab
