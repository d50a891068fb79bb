/*
 * Reads and writes UTF-8 one character at a time. Everything that walks a text does so through
 * decodeUtf8, which moves the caller's position forward by at least one byte, so the loops end on
 * malformed input too. A malformed sequence costs one byte and yields the replacement character;
 * counting, cutting and repairing therefore agree on where characters begin.
 */
#include "platform/text/utf8.h"

#include <cstdint>

namespace cab {

namespace {

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

}  // namespace

// The position must lie inside text, as the lead byte is read unchecked. For C3 A9 the lead leaves
// 3, and (3 << 6) | 0x29 gives U+00E9 with the position moved by 2.
char32_t decodeUtf8(std::string_view text, std::size_t& position) {
    const auto lead = static_cast<unsigned char>(text[position]);
    if (lead < 0x80) {
        ++position;
        return lead;
    }
    std::size_t length = 0;
    char32_t value = 0;
    // The allowed range of the second byte excludes overlong forms, surrogates and values past U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 are left out because they could only start overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        // E0 9F BF, for one, would spell U+07FF, which fits in two bytes.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        ++position;
        return kReplacementCharacter;
    }
    // Checked before any further byte is read, so a sequence cut off by the end of the text is not
    // read past it.
    if (text.size() - position < length) {
        ++position;
        return kReplacementCharacter;
    }
    const auto second = static_cast<unsigned char>(text[position + 1]);
    if (second < low || second > high) {
        ++position;
        return kReplacementCharacter;
    }
    value = (value << 6) | (second & 0x3F);
    for (std::size_t i = 2; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[position + i]);
        if (!isContinuation(next)) {
            // Moves past the lead alone, so the byte that broke the sequence is decoded afresh and
            // a good character there is not lost.
            ++position;
            return kReplacementCharacter;
        }
        value = (value << 6) | (next & 0x3F);
    }
    position += length;
    return value;
}

// Picks the shortest form by range but does not check the value: surrogates and values past
// U+10FFFF are the caller's to keep out.
void appendUtf8(std::string& out, char32_t character) {
    const auto c = static_cast<std::uint32_t>(character);
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool isValidUtf8(std::string_view text) {
    std::size_t position = 0;
    while (position < text.size()) {
        if (static_cast<unsigned char>(text[position]) < 0x80) {
            ++position;
            continue;
        }
        const std::size_t start = position;
        // A real U+FFFD in the text is three bytes; a rejected byte moves by one.
        if (decodeUtf8(text, position) == kReplacementCharacter && position - start == 1) return false;
    }
    return true;
}

std::string toValidUtf8(std::string_view text) {
    if (isValidUtf8(text)) return std::string(text);
    std::string out;
    // A guess, not a limit: each bad byte grows to the three bytes of U+FFFD, and the string
    // reallocates if there are many.
    out.reserve(text.size() + 16);
    std::size_t position = 0;
    while (position < text.size()) appendUtf8(out, decodeUtf8(text, position));
    return out;
}

std::size_t countCharacters(std::string_view text) {
    std::size_t count = 0;
    std::size_t position = 0;
    while (position < text.size()) {
        (void)decodeUtf8(text, position);
        ++count;
    }
    return count;
}

// The result is a view into text, cut between characters; a count past the end gives the whole
// text.
std::string_view firstCharacters(std::string_view text, std::size_t count) {
    std::size_t position = 0;
    for (std::size_t taken = 0; taken < count && position < text.size(); ++taken)
        (void)decodeUtf8(text, position);
    return text.substr(0, position);
}

// Walks the text to count it, then again to find the cut. For "aéb" and 2 the total is 3, the
// first character takes one byte, and "éb" remains.
std::string_view lastCharacters(std::string_view text, std::size_t count) {
    const std::size_t total = countCharacters(text);
    if (count >= total) return text;
    return text.substr(firstCharacters(text, total - count).size());
}

}  // namespace cab
