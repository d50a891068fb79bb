/*
 * Reads and checks small binary formats, and writes fixed-size control streams. ByteReader works
 * in sequence: header first, then the fields, then end to confirm that nothing is missing or left
 * over. The stream functions work by offset instead, with streamHeader checking what the
 * StreamWriter constructor lays down and streamText reading what text stores.
 */
#include "platform/os/byte_io.h"

#include <algorithm>

namespace cab::os {

Guid ByteReader::guid() {
    Guid g;
    g.data1 = u32();
    g.data2 = u16();
    g.data3 = u16();
    for (auto& b : g.data4) b = u8();
    return g;
}

bool ByteReader::header(std::string_view magic, std::uint16_t version, std::string_view what,
                        std::string& error) {
    if (take(magic.size()) != magic) {
        error = "not a " + std::string(what);
        return false;
    }
    if (const std::uint16_t found = u16(); found != version) {
        error = std::string(what) + " format " + std::to_string(found) + " is not known";
        return false;
    }
    if (u16() != 0) {
        error = "the " + std::string(what) + "'s reserved bits are set";
        return false;
    }
    return true;
}

bool ByteReader::end(std::string_view what, std::string& error) const {
    // Tested before atEnd, so a reader that ran out of data is reported as cut short and not as
    // having extra bytes.
    if (failed_) {
        error = "the " + std::string(what) + " is cut short";
        return false;
    }
    if (!atEnd()) {
        error = "bytes follow the " + std::string(what);
        return false;
    }
    return true;
}

bool streamHeader(std::span<const std::uint8_t> stream, std::size_t size, std::string_view magic,
                  std::uint16_t layout, std::string_view what, std::string& error) {
    // The exact size is checked first, because the comparisons below and later reads by offset
    // rely on it.
    if (stream.size() != size) {
        error = std::string(what) + " holds " + std::to_string(size) + " bytes, not " +
                std::to_string(stream.size());
        return false;
    }
    if (!std::equal(magic.begin(), magic.end(), stream.begin(),
                    [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; }) ||
        littleEndianAt(stream, magic.size(), 2) != layout) {
        error = "not " + std::string(what) + " of a layout this control knows";
        return false;
    }
    return true;
}

StreamWriter::StreamWriter(std::size_t size, std::string_view magic, std::uint16_t layout) : bytes_(size, 0) {
    std::copy(magic.begin(), magic.end(), bytes_.begin());
    // The layout number follows the magic directly: after a 4-byte magic it fills bytes 4 and 5.
    number(magic.size(), layout, 2);
}

StreamWriter& StreamWriter::text(std::size_t at, std::size_t field, std::string_view s) {
    // Longer text is cut to the field. With field 4, "Cabin" is stored as the length 4 and then
    // "Cabi", so a field occupies field + 1 bytes.
    const std::size_t n = std::min(s.size(), field);
    bytes_[at] = static_cast<std::uint8_t>(n);
    std::copy_n(s.begin(), n, bytes_.begin() + static_cast<std::ptrdiff_t>(at + 1));
    return *this;
}

std::optional<std::string> streamText(std::span<const std::uint8_t> stream, std::size_t at,
                                      std::size_t field) {
    const std::size_t n = stream[at];
    // A length beyond the field cannot have come from text(): 5 in a field of 4 gives nullopt
    // instead of running into the next field. The caller must pass an offset whose whole field
    // lies inside the stream.
    if (n > field) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(stream.data() + at + 1), n);
}

}  // namespace cab::os
