#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cab::ctl {

// What the alarm strip keeps of its design-time state, in the stream a page stores for it
// (README.md, "The children's stored streams").
struct AlarmInfoState {
    std::int16_t visibleLines = 1;
    std::int32_t backColor = 0;
    std::int32_t textColor = 0;
    std::int16_t lineHeight = 0;  // twips
    bool showSymbols = false;
    bool newestFirst = false;

    friend bool operator==(const AlarmInfoState&, const AlarmInfoState&) = default;
};

inline constexpr std::size_t AlarmInfoStreamSize = 22;

[[nodiscard]] std::optional<AlarmInfoState> readAlarmInfoStream(std::span<const std::uint8_t> stream,
                                                                std::string& error);
[[nodiscard]] std::vector<std::uint8_t> writeAlarmInfoStream(const AlarmInfoState& state);

}  // namespace cab::ctl
