/*
 * Cuts text from the right by character count and raises letters to capitals in a copy whose byte
 * length stays the same.
 */
#include "platform/automation/text.h"

#include "platform/os/utf8.h"

namespace cab {
std::string_view rightCharacters(std::string_view text, std::size_t count) {
    const std::size_t total = os::countCharacters(text);
    if (count >= total) return text;
    // Measures the part to drop in bytes: with 5 characters and a count of 2, the first 3 are
    // skipped, whatever their size.
    return text.substr(os::firstCharacters(text, total - count).size());
}

std::string upperCase(std::string_view text) {
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (c >= 'a' && c <= 'z') {
            out[i] = static_cast<char>(c - 32);
        } else if (c == 0xC3 && i + 1 < out.size()) {
            // U+00E0..U+00FE lower-case Latin-1 letters sit 0x20 above their capitals, but for U+00F7.
            unsigned char d = static_cast<unsigned char>(out[i + 1]);
            if (d >= 0xA0 && d <= 0xBE && d != 0xB7) out[i + 1] = static_cast<char>(d - 0x20);
            // Steps over the second byte, already dealt with as part of this pair.
            ++i;
        }
    }
    return out;
}

}  // namespace cab
