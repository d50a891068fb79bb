#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/automation/guid.h"

namespace cab::os {

// A field at a fixed offset of a little-endian record whose size the caller has checked.
[[nodiscard]] inline std::uint32_t littleEndianAt(std::span<const std::uint8_t> s, std::size_t at,
                                                  int width) {
    std::uint32_t v = 0;
    for (int i = 0; i < width; ++i)
        v |= static_cast<std::uint32_t>(s[at + static_cast<std::size_t>(i)]) << (8 * i);
    return v;
}
inline void putLittleEndianAt(std::span<std::uint8_t> s, std::size_t at, std::uint32_t v, int width) {
    for (int i = 0; i < width; ++i)
        s[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Little-endian writing and bounds-checked reading of the platform's binary formats (resource
// directories, type libraries, version blocks).
class ByteWriter {
  public:
    void u8(std::uint8_t v) { bytes_ += static_cast<char>(v); }
    void u16(std::uint16_t v) { put(v, 2); }
    void u32(std::uint32_t v) { put(v, 4); }
    void i32(std::int32_t v) { put(static_cast<std::uint32_t>(v), 4); }
    void guid(const Guid& g) {
        for (std::uint8_t b : g.bytes()) u8(b);
    }
    // A text: its byte length (16 bits), then its UTF-8 bytes; a longer text is cut to what fits.
    void text(std::string_view s) {
        s = s.substr(0, 0xFFFF);
        u16(static_cast<std::uint16_t>(s.size()));
        bytes_ += s;
    }
    void raw(std::string_view s) { bytes_ += s; }
    void align(std::size_t to) {
        while (bytes_.size() % to) bytes_ += '\0';
    }
    void patch32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes_[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    }

    [[nodiscard]] std::size_t size() const { return bytes_.size(); }
    [[nodiscard]] std::string take() { return std::move(bytes_); }

  private:
    void put(std::uint64_t v, int width) {
        for (int i = 0; i < width; ++i) bytes_ += static_cast<char>(v >> (8 * i));
    }
    std::string bytes_;
};

// Reads fields in order; a read past the end sets failed() and gives zeros from then on.
class ByteReader {
  public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

    std::uint8_t u8() { return static_cast<std::uint8_t>(get(1)); }
    std::uint16_t u16() { return static_cast<std::uint16_t>(get(2)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(get(4)); }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    Guid guid();
    std::string text() {
        const std::size_t n = u16();
        return std::string(take(n));
    }
    std::string_view take(std::size_t n) {
        if (failed_ || n > bytes_.size() - pos_) {
            failed_ = true;
            return {};
        }
        const std::string_view out = bytes_.substr(pos_, n);
        pos_ += n;
        return out;
    }

    [[nodiscard]] bool failed() const { return failed_; }
    [[nodiscard]] bool atEnd() const { return pos_ == bytes_.size(); }
    [[nodiscard]] std::size_t position() const { return pos_; }

  private:
    std::uint64_t get(std::size_t width) {
        const std::string_view b = take(width);
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < b.size(); ++i)
            v |= static_cast<std::uint64_t>(static_cast<unsigned char>(b[i])) << (8 * i);
        return v;
    }

    std::string_view bytes_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

inline Guid ByteReader::guid() {
    Guid g;
    g.data1 = u32();
    g.data2 = u16();
    g.data3 = u16();
    for (auto& b : g.data4) b = u8();
    return g;
}

}  // namespace cab::os
