#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/guid.h"

namespace cab::os {

// The one reading and writing of the little-endian fields of every stored format: resource
// directories, type libraries, version blocks, the children's streams, bitmaps and ELF files.

// The field of `width` bytes (1 to 8) at `at`; the caller has checked that it lies inside. Never fails.
[[nodiscard]] inline std::uint64_t littleEndianAt(std::span<const std::uint8_t> bytes, std::size_t at,
                                                  std::size_t width) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < width; ++i) v |= static_cast<std::uint64_t>(bytes[at + i]) << (8 * i);
    return v;
}
[[nodiscard]] inline std::uint64_t littleEndianAt(std::string_view bytes, std::size_t at, std::size_t width) {
    return littleEndianAt(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), at,
                          width);
}
// Writes the low `width` bytes of v at `at`; the caller has checked that they lie inside.
inline void putLittleEndianAt(std::span<std::uint8_t> bytes, std::size_t at, std::uint64_t v,
                              std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Appends fields in order.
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
    // Our stored formats start alike: the format's magic, its version and 16 reserved bits of 0.
    void header(std::string_view magic, std::uint16_t version) {
        raw(magic);
        u16(version);
        u16(0);
    }
    // Fills in a field written before, once its value is known.
    void patch32(std::size_t at, std::uint32_t v) { putLittleEndianAt(span(), at, v, 4); }

    [[nodiscard]] std::size_t size() const { return bytes_.size(); }
    [[nodiscard]] std::string take() { return std::move(bytes_); }

  private:
    void put(std::uint32_t v, std::size_t width) {
        bytes_.resize(bytes_.size() + width);
        putLittleEndianAt(span(), bytes_.size() - width, v, width);
    }
    std::span<std::uint8_t> span() { return {reinterpret_cast<std::uint8_t*>(bytes_.data()), bytes_.size()}; }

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

    // The header ByteWriter::header() writes: false with `error` for another magic ("not a type
    // library"), another version or reserved bits set. `what` names the format.
    [[nodiscard]] bool header(std::string_view magic, std::uint16_t version, std::string_view what,
                              std::string& error);
    // After the last field: false with `error` when the bytes ended early or more follow.
    [[nodiscard]] bool end(std::string_view what, std::string& error) const;

    [[nodiscard]] bool failed() const { return failed_; }
    [[nodiscard]] bool atEnd() const { return pos_ == bytes_.size(); }
    [[nodiscard]] std::size_t position() const { return pos_; }

  private:
    std::uint64_t get(std::size_t width) {
        const std::string_view b = take(width);
        return b.size() == width ? littleEndianAt(b, 0, width) : 0;
    }

    std::string_view bytes_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

// The start of a control's stored stream of fixed size: its four-byte magic and its 16-bit layout
// version. False with `error` for a stream of another size or layout; `what` names the stream with
// its article ("a caption stream").
[[nodiscard]] bool streamHeader(std::span<const std::uint8_t> stream, std::size_t size,
                                std::string_view magic, std::uint16_t layout, std::string_view what,
                                std::string& error);

// A stream of fixed size being filled in at the offsets of its layout, as streamHeader() checks it.
class StreamWriter {
  public:
    StreamWriter(std::size_t size, std::string_view magic, std::uint16_t layout);

    StreamWriter& number(std::size_t at, std::uint64_t v, std::size_t width) {
        putLittleEndianAt(bytes_, at, v, width);
        return *this;
    }
    // A text field: its length in one byte, then its bytes, cut to `field` bytes.
    StreamWriter& text(std::size_t at, std::size_t field, std::string_view s);

    [[nodiscard]] std::vector<std::uint8_t> take() { return std::move(bytes_); }

  private:
    std::vector<std::uint8_t> bytes_;
};

// A text field as StreamWriter::text() writes it; nullopt when its length exceeds `field`.
[[nodiscard]] std::optional<std::string> streamText(std::span<const std::uint8_t> stream, std::size_t at,
                                                    std::size_t field);

}  // namespace cab::os
