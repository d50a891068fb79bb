/*
 * Reads and writes the strip's design state as a fixed-size little-endian record. Both directions
 * share the offsets and flag bits below, so a change to the format must go through both and
 * through LayoutVersion.
 */
#include "platform/controls/alarm_info_stream.h"

#include <string_view>

#include "platform/os/byte_io.h"

namespace cab::ctl {
namespace {
constexpr std::string_view Magic = "VWAI";
constexpr std::uint16_t LayoutVersion = 1;
// Byte offsets, packed without gaps: the last field starts at 20 and takes 2 bytes, which gives
// the 22 of AlarmInfoStreamSize.
constexpr std::size_t LinesAt = 6, BackColorAt = 8, TextColorAt = 12, LineHeightAt = 16, FlagsAt = 18,
                      ReservedAt = 20;
constexpr std::uint16_t ShowSymbols = 1, NewestFirst = 2;
}  // namespace

std::optional<AlarmInfoState> readAlarmInfoStream(std::span<const std::uint8_t> s, std::string& error) {
    if (!os::streamHeader(s, AlarmInfoStreamSize, Magic, LayoutVersion, "an alarm strip stream", error))
        return std::nullopt;
    AlarmInfoState a;
    // The narrowing cast restores the sign: 0xFFFF becomes -1, which the range check below
    // refuses.
    a.visibleLines = static_cast<std::int16_t>(os::littleEndianAt(s, LinesAt, 2));
    a.backColor = static_cast<std::int32_t>(os::littleEndianAt(s, BackColorAt, 4));
    a.textColor = static_cast<std::int32_t>(os::littleEndianAt(s, TextColorAt, 4));
    a.lineHeight = static_cast<std::int16_t>(os::littleEndianAt(s, LineHeightAt, 2));
    const std::uint64_t flags = os::littleEndianAt(s, FlagsAt, 2);
    a.showSymbols = flags & ShowSymbols;
    a.newestFirst = flags & NewestFirst;
    // Unknown flag bits are refused, not ignored: flags of 5 leave 4 after the mask. Colours may
    // hold any value.
    if (a.visibleLines < 1 || a.visibleLines > 20 || a.lineHeight < 0 ||
        (flags & ~std::uint64_t{ShowSymbols | NewestFirst}) || os::littleEndianAt(s, ReservedAt, 2) != 0) {
        error = "a field of the alarm strip stream is out of range";
        return std::nullopt;
    }
    return a;
}

std::vector<std::uint8_t> writeAlarmInfoStream(const AlarmInfoState& a) {
    // Casting to the unsigned type of the same width first keeps a negative value from being
    // sign-extended: a colour of -1 goes out as 0xFFFFFFFF.
    return os::StreamWriter(AlarmInfoStreamSize, Magic, LayoutVersion)
        .number(LinesAt, static_cast<std::uint16_t>(a.visibleLines), 2)
        .number(BackColorAt, static_cast<std::uint32_t>(a.backColor), 4)
        .number(TextColorAt, static_cast<std::uint32_t>(a.textColor), 4)
        .number(LineHeightAt, static_cast<std::uint16_t>(a.lineHeight), 2)
        .number(FlagsAt, (a.showSymbols ? ShowSymbols : 0) | (a.newestFirst ? NewestFirst : 0), 2)
        .take();
}

}  // namespace cab::ctl
