#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace cab::test {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// How a test bitmap stores its pixels.
enum class BmpStorage {
    Indexed,       // 1, 4 or 8 bits per pixel, a palette
    Rle4,          // 4 bits, run-length encoded
    Rle8,          // 8 bits, run-length encoded
    Rgb555,        // 16 bits, 5-5-5 without masks
    Bitfields565,  // 16 bits, 5-6-5 masks
    Rgb24,
    Rgb32,  // the fourth byte is unused, as in most files
};

// A picture by palette index: width × height indices, row-major from the top.
struct IndexedImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<Rgb> palette;
    std::vector<std::uint8_t> indices;

    [[nodiscard]] Rgb at(std::int32_t x, std::int32_t y) const {
        return palette[indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x]];
    }
};

// The file bytes of `image` stored as `storage` with `bitsPerPixel` (only read for Indexed).
// The rows are stored bottom-up, as usual, unless `topDown`.
[[nodiscard]] std::vector<std::uint8_t> bmpFile(const IndexedImage& image, BmpStorage storage,
                                                int bitsPerPixel = 8, bool topDown = false);

// A bitmap header that claims `width` × `height` 24-bit pixels followed by `dataBytes` zero bytes.
[[nodiscard]] std::vector<std::uint8_t> bmpClaiming(std::int32_t width, std::int32_t height,
                                                    std::size_t dataBytes);

// An icon file with one 32-bit image; `alpha` per pixel, row-major from the top.
[[nodiscard]] std::vector<std::uint8_t> iconFile(const IndexedImage& image,
                                                 std::span<const std::uint8_t> alpha);

[[nodiscard]] std::vector<std::uint8_t> bytesOf(std::string_view text);
[[nodiscard]] std::vector<std::uint8_t> readFile(const std::string& path);
void writeFile(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace cab::test
