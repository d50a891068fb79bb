#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cab::ctl {

// What the caption control keeps of its design-time state, in the stream a page stores for it
// (README.md, "The children's stored streams").
struct CaptionState {
    std::int16_t alignment = 0;
    std::int32_t background = 0;
    std::string fontName;
    double fontSize = 0;  // points
    std::int16_t fontWeight = 400;
    std::int16_t fontCharset = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;
    std::string textKey;
    std::string fontClass;

    friend bool operator==(const CaptionState&, const CaptionState&) = default;
};

inline constexpr std::size_t CaptionStreamSize = 254;

// Reads a caption stream; nullopt with `error` for one of another size, another layout, or with a
// field out of its range.
[[nodiscard]] std::optional<CaptionState> readCaptionStream(std::span<const std::uint8_t> stream,
                                                            std::string& error);
// The stream of a state; texts longer than their fields are cut.
[[nodiscard]] std::vector<std::uint8_t> writeCaptionStream(const CaptionState& state);

}  // namespace cab::ctl
