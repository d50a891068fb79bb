#include "platform/controls/caption_stream.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/os/byte_writer.h"

namespace cab::ctl {
namespace {
constexpr std::uint8_t Magic[4] = {'V', 'W', 'S', 'I'};
constexpr std::uint16_t LayoutVersion = 1;

// Where each field lies.
constexpr std::size_t AlignmentAt = 6, BackgroundAt = 8, SizeAt = 12, WeightAt = 16, CharsetAt = 18,
                      FlagsAt = 20;
constexpr std::size_t FontNameAt = 21, FontNameField = 64;
constexpr std::size_t TextKeyAt = 86, TextKeyField = 100;
constexpr std::size_t FontClassAt = 187, FontClassField = 32;

constexpr std::uint8_t Bold = 1, Italic = 2, Underline = 4, Strikethrough = 8;

// A text field: its length in the byte before it, its bytes, zeros after.
bool readText(std::span<const std::uint8_t> s, std::size_t at, std::size_t field, std::string& out) {
    const std::size_t n = s[at];
    if (n > field) return false;
    out.assign(reinterpret_cast<const char*>(s.data() + at + 1), n);
    return true;
}

void writeText(std::vector<std::uint8_t>& s, std::size_t at, std::size_t field, std::string_view text) {
    const std::size_t n = std::min(text.size(), field);
    s[at] = static_cast<std::uint8_t>(n);
    for (std::size_t i = 0; i < n; ++i) s[at + 1 + i] = static_cast<std::uint8_t>(text[i]);
}
}  // namespace

std::optional<CaptionState> readCaptionStream(std::span<const std::uint8_t> s, std::string& error) {
    if (s.size() != CaptionStreamSize) {
        error = "a caption stream holds " + std::to_string(CaptionStreamSize) + " bytes, not " +
                std::to_string(s.size());
        return std::nullopt;
    }
    if (!std::equal(std::begin(Magic), std::end(Magic), s.begin()) ||
        os::littleEndianAt(s, 4, 2) != LayoutVersion) {
        error = "not a caption stream of a layout this control knows";
        return std::nullopt;
    }
    CaptionState c;
    c.alignment = static_cast<std::int16_t>(os::littleEndianAt(s, AlignmentAt, 2));
    c.background = static_cast<std::int32_t>(os::littleEndianAt(s, BackgroundAt, 4));
    c.fontSize = os::littleEndianAt(s, SizeAt, 4) / 10000.0;
    c.fontWeight = static_cast<std::int16_t>(os::littleEndianAt(s, WeightAt, 2));
    c.fontCharset = static_cast<std::int16_t>(os::littleEndianAt(s, CharsetAt, 2));
    const std::uint8_t flags = s[FlagsAt];
    c.bold = flags & Bold;
    c.italic = flags & Italic;
    c.underline = flags & Underline;
    c.strikethrough = flags & Strikethrough;
    if (c.alignment < 0 || c.alignment > 5) {
        error = "the alignment " + std::to_string(c.alignment) + " is none of 0 to 5";
        return std::nullopt;
    }
    if (c.fontSize <= 0 || c.fontSize > 2160 || c.fontWeight < 0 || c.fontWeight > 1000 ||
        c.fontCharset < 0 || c.fontCharset > 255 || (flags & ~(Bold | Italic | Underline | Strikethrough))) {
        error = "the font is out of range";
        return std::nullopt;
    }
    if (!readText(s, FontNameAt, FontNameField, c.fontName) ||
        !readText(s, TextKeyAt, TextKeyField, c.textKey) ||
        !readText(s, FontClassAt, FontClassField, c.fontClass)) {
        error = "a text is longer than its field";
        return std::nullopt;
    }
    return c;
}

std::vector<std::uint8_t> writeCaptionStream(const CaptionState& c) {
    std::vector<std::uint8_t> s(CaptionStreamSize, 0);
    std::copy(std::begin(Magic), std::end(Magic), s.begin());
    os::putLittleEndianAt(s, 4, LayoutVersion, 2);
    os::putLittleEndianAt(s, AlignmentAt, static_cast<std::uint16_t>(c.alignment), 2);
    os::putLittleEndianAt(s, BackgroundAt, static_cast<std::uint32_t>(c.background), 4);
    os::putLittleEndianAt(s, SizeAt, static_cast<std::uint32_t>(std::lround(c.fontSize * 10000)), 4);
    os::putLittleEndianAt(s, WeightAt, static_cast<std::uint16_t>(c.fontWeight), 2);
    os::putLittleEndianAt(s, CharsetAt, static_cast<std::uint16_t>(c.fontCharset), 2);
    s[FlagsAt] =
        static_cast<std::uint8_t>((c.bold ? Bold : 0) | (c.italic ? Italic : 0) |
                                  (c.underline ? Underline : 0) | (c.strikethrough ? Strikethrough : 0));
    writeText(s, FontNameAt, FontNameField, c.fontName);
    writeText(s, TextKeyAt, TextKeyField, c.textKey);
    writeText(s, FontClassAt, FontClassField, c.fontClass);
    return s;
}

}  // namespace cab::ctl
