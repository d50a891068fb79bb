/*
 * Converts a caption's design-time state to and from a stream of fixed size in which each field
 * has a fixed offset. Reading checks the header first, then the numbers, then the texts, and hands
 * out a state only when all of them pass. Writing uses the same offsets and scaling, so a change
 * to a field has to be made on both sides.
 */
#include "platform/controls/caption_stream.h"

#include <cmath>
#include <string_view>

#include "platform/os/byte_io.h"

namespace cab::ctl {
namespace {
constexpr std::string_view Magic = "VWSI";
constexpr std::uint16_t LayoutVersion = 1;

// Where each field lies.
constexpr std::size_t AlignmentAt = 6, BackgroundAt = 8, SizeAt = 12, WeightAt = 16, CharsetAt = 18,
                      FlagsAt = 20;
// Each text field starts one byte beyond the end of the one before: 21 + 64 = 85, and the text key
// begins at 86; 86 + 100 = 186, and the font class begins at 187.
constexpr std::size_t FontNameAt = 21, FontNameField = 64;
constexpr std::size_t TextKeyAt = 86, TextKeyField = 100;
constexpr std::size_t FontClassAt = 187, FontClassField = 32;

constexpr std::uint8_t Bold = 1, Italic = 2, Underline = 4, Strikethrough = 8;
}  // namespace

std::optional<CaptionState> readCaptionStream(std::span<const std::uint8_t> s, std::string& error) {
    // This has to come first: the flags byte below is indexed without a bounds check of its own
    // and relies on the stream having its full size.
    if (!os::streamHeader(s, CaptionStreamSize, Magic, LayoutVersion, "a caption stream", error))
        return std::nullopt;
    CaptionState c;
    c.alignment = static_cast<std::int16_t>(os::littleEndianAt(s, AlignmentAt, 2));
    c.background = static_cast<std::int32_t>(os::littleEndianAt(s, BackgroundAt, 4));
    // The size is stored as ten-thousandths of a point: 82500 reads as 8.25.
    c.fontSize = static_cast<double>(os::littleEndianAt(s, SizeAt, 4)) / 10000.0;
    c.fontWeight = static_cast<std::int16_t>(os::littleEndianAt(s, WeightAt, 2));
    c.fontCharset = static_cast<std::int16_t>(os::littleEndianAt(s, CharsetAt, 2));
    const std::uint8_t flags = s[FlagsAt];
    c.bold = flags & Bold;
    c.italic = flags & Italic;
    c.underline = flags & Underline;
    c.strikethrough = flags & Strikethrough;
    // The cast to a signed type above turns a stored 0xFFFF into -1, which is why the lower bound
    // is tested too.
    if (c.alignment < 0 || c.alignment > 5) {
        error = "the alignment " + std::to_string(c.alignment) + " is none of 0 to 5";
        return std::nullopt;
    }
    // A flag bit outside the four known ones, such as 16, refuses the whole stream instead of
    // being ignored.
    if (c.fontSize <= 0 || c.fontSize > 2160 || c.fontWeight < 0 || c.fontWeight > 1000 ||
        c.fontCharset < 0 || c.fontCharset > 255 || (flags & ~(Bold | Italic | Underline | Strikethrough))) {
        error = "the font is out of range";
        return std::nullopt;
    }
    auto fontName = os::streamText(s, FontNameAt, FontNameField);
    auto textKey = os::streamText(s, TextKeyAt, TextKeyField);
    auto fontClass = os::streamText(s, FontClassAt, FontClassField);
    if (!fontName || !textKey || !fontClass) {
        error = "a text is longer than its field";
        return std::nullopt;
    }
    c.fontName = std::move(*fontName);
    c.textKey = std::move(*textKey);
    c.fontClass = std::move(*fontClass);
    return c;
}

std::vector<std::uint8_t> writeCaptionStream(const CaptionState& c) {
    const auto flags =
        static_cast<std::uint8_t>((c.bold ? Bold : 0) | (c.italic ? Italic : 0) |
                                  (c.underline ? Underline : 0) | (c.strikethrough ? Strikethrough : 0));
    // Signed fields go through the unsigned type of their own width, so a background of -1 is
    // passed as 0xFFFFFFFF and not widened by its sign. The size is rounded because a product just
    // below a whole number would lose a unit if truncated.
    return os::StreamWriter(CaptionStreamSize, Magic, LayoutVersion)
        .number(AlignmentAt, static_cast<std::uint16_t>(c.alignment), 2)
        .number(BackgroundAt, static_cast<std::uint32_t>(c.background), 4)
        .number(SizeAt, static_cast<std::uint32_t>(std::lround(c.fontSize * 10000)), 4)
        .number(WeightAt, static_cast<std::uint16_t>(c.fontWeight), 2)
        .number(CharsetAt, static_cast<std::uint16_t>(c.fontCharset), 2)
        .number(FlagsAt, flags, 1)
        .text(FontNameAt, FontNameField, c.fontName)
        .text(TextKeyAt, TextKeyField, c.textKey)
        .text(FontClassAt, FontClassField, c.fontClass)
        .take();
}

}  // namespace cab::ctl
