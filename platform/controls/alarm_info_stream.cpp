#include "platform/controls/alarm_info_stream.h"

#include <algorithm>

#include "platform/os/byte_writer.h"

namespace cab::ctl {
namespace {
constexpr std::uint8_t Magic[4] = {'V', 'W', 'A', 'I'};
constexpr std::uint16_t LayoutVersion = 1;
constexpr std::uint16_t ShowSymbols = 1, NewestFirst = 2;

}  // namespace

std::optional<AlarmInfoState> readAlarmInfoStream(std::span<const std::uint8_t> s, std::string& error) {
    if (s.size() != AlarmInfoStreamSize) {
        error = "an alarm strip stream holds " + std::to_string(AlarmInfoStreamSize) + " bytes, not " +
                std::to_string(s.size());
        return std::nullopt;
    }
    if (!std::equal(std::begin(Magic), std::end(Magic), s.begin()) ||
        os::littleEndianAt(s, 4, 2) != LayoutVersion) {
        error = "not an alarm strip stream of a layout this control knows";
        return std::nullopt;
    }
    AlarmInfoState a;
    a.visibleLines = static_cast<std::int16_t>(os::littleEndianAt(s, 6, 2));
    a.backColor = static_cast<std::int32_t>(os::littleEndianAt(s, 8, 4));
    a.textColor = static_cast<std::int32_t>(os::littleEndianAt(s, 12, 4));
    a.lineHeight = static_cast<std::int16_t>(os::littleEndianAt(s, 16, 2));
    const std::uint32_t flags = os::littleEndianAt(s, 18, 2);
    a.showSymbols = flags & ShowSymbols;
    a.newestFirst = flags & NewestFirst;
    if (a.visibleLines < 1 || a.visibleLines > 20 || a.lineHeight < 0 ||
        (flags & ~(ShowSymbols | NewestFirst)) || os::littleEndianAt(s, 20, 2) != 0) {
        error = "a field of the alarm strip stream is out of range";
        return std::nullopt;
    }
    return a;
}

std::vector<std::uint8_t> writeAlarmInfoStream(const AlarmInfoState& a) {
    std::vector<std::uint8_t> s(AlarmInfoStreamSize, 0);
    std::copy(std::begin(Magic), std::end(Magic), s.begin());
    os::putLittleEndianAt(s, 4, LayoutVersion, 2);
    os::putLittleEndianAt(s, 6, static_cast<std::uint16_t>(a.visibleLines), 2);
    os::putLittleEndianAt(s, 8, static_cast<std::uint32_t>(a.backColor), 4);
    os::putLittleEndianAt(s, 12, static_cast<std::uint32_t>(a.textColor), 4);
    os::putLittleEndianAt(s, 16, static_cast<std::uint16_t>(a.lineHeight), 2);
    os::putLittleEndianAt(s, 18, (a.showSymbols ? ShowSymbols : 0) | (a.newestFirst ? NewestFirst : 0), 2);
    return s;
}

}  // namespace cab::ctl
