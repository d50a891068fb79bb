/*
 * Converts a GUID between its text, its fields and a 16-byte form. Parsing walks one shared
 * position through the text: each helper moves it past what it accepted, so the calls must follow
 * the order of the groups. Any mismatch ends the parse with no value.
 */
#include "platform/automation/guid.h"

#include <stdexcept>

#include "platform/text/hex.h"

namespace cab {
namespace {

// On failure `out` holds a partial number and `pos` rests where reading stopped, so callers must
// use neither. At most 16 digits fit in `out`.
bool readHex(std::string_view text, std::size_t& pos, int digits, std::uint64_t& out) {
    out = 0;
    for (int i = 0; i < digits; ++i, ++pos) {
        if (pos >= text.size()) return false;
        const int v = hexDigitValue(text[pos]);
        if (v < 0) return false;
        out = out * 16 + static_cast<std::uint64_t>(v);
    }
    return true;
}

bool expect(std::string_view text, std::size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

}  // namespace

std::optional<Guid> Guid::parse(std::string_view text) {
    bool braced = !text.empty() && text.front() == '{';
    if (braced) {
        // A lone "{" fails here, so the text has at least two characters when the braces are cut
        // off.
        if (text.back() != '}') return std::nullopt;
        text = text.substr(1, text.size() - 2);
    }
    // 32 digits and 4 hyphens; with the length fixed, nothing can trail the last group.
    if (text.size() != 36) return std::nullopt;
    Guid g;
    std::size_t pos = 0;
    std::uint64_t v = 0;
    if (!readHex(text, pos, 8, v)) return std::nullopt;
    g.data1 = static_cast<std::uint32_t>(v);
    if (!expect(text, pos, '-') || !readHex(text, pos, 4, v)) return std::nullopt;
    g.data2 = static_cast<std::uint16_t>(v);
    if (!expect(text, pos, '-') || !readHex(text, pos, 4, v)) return std::nullopt;
    g.data3 = static_cast<std::uint16_t>(v);
    if (!expect(text, pos, '-')) return std::nullopt;
    for (int i = 0; i < 8; ++i) {
        // The last hyphen falls after the second of these bytes, as in C000-000000000046.
        if (i == 2 && !expect(text, pos, '-')) return std::nullopt;
        if (!readHex(text, pos, 2, v)) return std::nullopt;
        g.data4[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
    }
    return g;
}

Guid Guid::of(std::string_view text) {
    auto g = parse(text);
    if (!g) throw std::logic_error("malformed GUID literal");
    return *g;
}

std::string Guid::toString() const {
    std::string out = "{";
    appendHex(out, data1, 8);
    out += '-';
    appendHex(out, data2, 4);
    out += '-';
    appendHex(out, data3, 4);
    out += '-';
    for (std::size_t i = 0; i < data4.size(); ++i) {
        if (i == 2) out += '-';
        appendHex(out, data4[i], 2);
    }
    return out + '}';
}

// The first three fields go low byte first, data4 in text order: a data1 of 00020400 becomes 00 04
// 02 00.
std::array<std::uint8_t, 16> Guid::bytes() const {
    std::array<std::uint8_t, 16> b{};
    for (int i = 0; i < 4; ++i) b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(data1 >> (8 * i));
    b[4] = static_cast<std::uint8_t>(data2);
    b[5] = static_cast<std::uint8_t>(data2 >> 8);
    b[6] = static_cast<std::uint8_t>(data3);
    b[7] = static_cast<std::uint8_t>(data3 >> 8);
    for (std::size_t i = 0; i < 8; ++i) b[8 + i] = data4[i];
    return b;
}

}  // namespace cab
