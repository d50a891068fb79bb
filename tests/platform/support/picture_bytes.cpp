/*
 * Builds BMP and ICO files in memory from a palette-indexed picture, and moves raw bytes to and
 * from disk. Pixel data goes into a Writer of its own first, because the headers written ahead of
 * it need its size and offset; the finished bytes are then appended. Pictures are row-major from
 * the top while the formats usually store the bottom row first, so the callers of the row helpers
 * pick y and the helpers encode one row.
 */
#include "tests/platform/support/picture_bytes.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace cab::test {
namespace {

// Collects bytes in little-endian order, as BMP and ICO require: u32(0x01020304) appends 04 03 02
// 01. Wider values are cut to their low bits.
class Writer {
  public:
    void u8(std::uint32_t v) { bytes_.push_back(static_cast<std::uint8_t>(v)); }
    void u16(std::uint32_t v) {
        u8(v & 0xFF);
        u8(v >> 8 & 0xFF);
    }
    void u32(std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void append(std::span<const std::uint8_t> b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
    // Counts from rowStart rather than from the buffer's start, so a row is padded correctly
    // whatever precedes it.
    void padTo4(std::size_t rowStart) {
        while ((bytes_.size() - rowStart) % 4) u8(0);
    }
    [[nodiscard]] std::size_t size() const { return bytes_.size(); }
    // Moves the buffer out, so this is the last call on a Writer.
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

  private:
    std::vector<std::uint8_t> bytes_;
};

std::uint8_t indexAt(const IndexedImage& image, std::int32_t x, std::int32_t y) {
    return image.indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + x];
}

// Packs the leftmost pixel into the highest bits: 4-bit indices 1, 2, 3 become 12 30, then two
// padding bytes. A byte is flushed when used is exactly 8, so bits must divide 8, and an index
// wider than bits would spill into its neighbour.
void packedRow(Writer& w, const IndexedImage& image, std::int32_t y, int bits) {
    const std::size_t start = w.size();
    std::uint32_t acc = 0;
    int used = 0;
    for (std::int32_t x = 0; x < image.width; ++x) {
        acc = acc << bits | indexAt(image, x, y);
        used += bits;
        if (used == 8) {
            w.u8(acc);
            acc = 0;
            used = 0;
        }
    }
    // Moves a partial byte up to the high bits; ten 1-bit pixels leave two, shifted by 6.
    if (used) w.u8(acc << (8 - used));
    w.padTo4(start);
}

void colourRow(Writer& w, const IndexedImage& image, std::int32_t y, BmpStorage storage) {
    const std::size_t start = w.size();
    for (std::int32_t x = 0; x < image.width; ++x) {
        const Rgb c = image.at(x, y);
        switch (storage) {
            case BmpStorage::Rgb555:
                // Keeps the top five bits of each channel and leaves bit 15 clear; white becomes
                // 0x7FFF.
                w.u16((c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3);
                break;
            case BmpStorage::Bitfields565:
                // Green keeps six bits here, matching the masks bmpFile writes; pure red becomes
                // 0xF800.
                w.u16((c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3);
                break;
            case BmpStorage::Rgb24:
                w.u8(c.b);
                w.u8(c.g);
                w.u8(c.r);
                break;
            default:
                w.u8(c.b);
                w.u8(c.g);
                w.u8(c.r);
                w.u8(0);
                break;
        }
    }
    // Three 24-bit pixels take 9 bytes and are padded to 12; 32-bit rows never need padding.
    w.padTo4(start);
}

// Runs of equal pixels in encoded mode; stretches of single pixels in absolute mode (RLE8 only).
void rleRow(Writer& w, const IndexedImage& image, std::int32_t y, bool four) {
    std::int32_t x = 0;
    while (x < image.width) {
        std::int32_t run = 1;
        // A run's length is stored in one byte, hence the limit of 255; 300 equal pixels become
        // runs of 255 and 45.
        while (x + run < image.width && run < 255 && indexAt(image, x + run, y) == indexAt(image, x, y))
            ++run;
        if (!four && run == 1) {
            std::int32_t single = 1;
            // Stops before a pixel that equals its right neighbour, leaving that pair to an
            // encoded run. Indices 1 2 3 4 4 give three singles, written 00 03 01 02 03 00, then
            // the run 02 04.
            while (x + single < image.width && single < 255 &&
                   (x + single + 1 >= image.width ||
                    indexAt(image, x + single, y) != indexAt(image, x + single + 1, y)))
                ++single;
            // After a zero byte, the counts 0, 1 and 2 are escape codes, so shorter stretches fall
            // through to runs of one.
            if (single >= 3) {
                w.u8(0);
                w.u8(static_cast<std::uint32_t>(single));
                for (std::int32_t i = 0; i < single; ++i) w.u8(indexAt(image, x + i, y));
                // Absolute stretches must end on a 16-bit boundary.
                if (single % 2) w.u8(0);
                x += single;
                continue;
            }
        }
        const std::uint8_t v = indexAt(image, x, y);
        w.u8(static_cast<std::uint32_t>(run));
        // An RLE4 run alternates between two nibbles, so an equal run repeats the index in both: 5
        // gives 0x55.
        w.u8(four ? (v << 4 | v) : v);
        x += run;
    }
}

}  // namespace

std::vector<std::uint8_t> bmpFile(const IndexedImage& image, BmpStorage storage, int bitsPerPixel,
                                  bool topDown) {
    int bits = bitsPerPixel;
    // BMP compression codes: 0 plain, 1 RLE8, 2 RLE4, 3 bit masks.
    std::uint32_t compression = 0;
    bool paletted = true;
    switch (storage) {
        case BmpStorage::Indexed:
            break;
        case BmpStorage::Rle4:
            bits = 4, compression = 2;
            break;
        case BmpStorage::Rle8:
            bits = 8, compression = 1;
            break;
        case BmpStorage::Rgb555:
            bits = 16, paletted = false;
            break;
        case BmpStorage::Bitfields565:
            bits = 16, compression = 3, paletted = false;
            break;
        case BmpStorage::Rgb24:
            bits = 24, paletted = false;
            break;
        case BmpStorage::Rgb32:
            bits = 32, paletted = false;
            break;
    }

    Writer data;
    for (std::int32_t row = 0; row < image.height; ++row) {
        const std::int32_t y = topDown ? row : image.height - 1 - row;
        if (storage == BmpStorage::Rle4 || storage == BmpStorage::Rle8) {
            rleRow(data, image, y, storage == BmpStorage::Rle4);
            // 00 00 ends a row; the last row gets the end-of-bitmap mark 00 01 below instead.
            if (row + 1 < image.height) {
                data.u8(0);
                data.u8(0);
            }
        } else if (paletted) {
            packedRow(data, image, y, bits);
        } else {
            colourRow(data, image, y, storage);
        }
    }
    if (compression == 1 || compression == 2) {
        data.u8(0);
        data.u8(1);
    }
    const std::vector<std::uint8_t> pixels = data.take();

    const std::size_t masks = compression == 3 ? 12 : 0;
    const std::size_t paletteBytes = paletted ? image.palette.size() * 4 : 0;
    // File header, info header, masks and palette precede the pixels; 256 colours put them at 54 +
    // 1024 = 1078.
    const std::size_t offset = 14 + 40 + masks + paletteBytes;
    Writer w;
    w.u8('B');
    w.u8('M');
    w.u32(static_cast<std::uint32_t>(offset + pixels.size()));
    w.u32(0);
    w.u32(static_cast<std::uint32_t>(offset));
    w.u32(40);
    w.i32(image.width);
    // A negative height tells the reader that the top row comes first.
    w.i32(topDown ? -image.height : image.height);
    w.u16(1);
    w.u16(static_cast<std::uint32_t>(bits));
    w.u32(compression);
    w.u32(static_cast<std::uint32_t>(pixels.size()));
    w.u32(3780);  // 96 dpi in pixels per metre
    w.u32(3780);
    w.u32(paletted ? static_cast<std::uint32_t>(image.palette.size()) : 0);
    w.u32(0);
    if (compression == 3) {
        w.u32(0xF800);
        w.u32(0x07E0);
        w.u32(0x001F);
    }
    if (paletted) {
        for (const Rgb& c : image.palette) {
            w.u8(c.b);
            w.u8(c.g);
            w.u8(c.r);
            w.u8(0);
        }
    }
    w.append(pixels);
    return w.take();
}

// The dimensions go only into the header and never size the data, so the two can disagree freely.
std::vector<std::uint8_t> bmpClaiming(std::int32_t width, std::int32_t height, std::size_t dataBytes) {
    Writer w;
    w.u8('B');
    w.u8('M');
    w.u32(static_cast<std::uint32_t>(54 + dataBytes));
    w.u32(0);
    w.u32(54);
    w.u32(40);
    w.i32(width);
    w.i32(height);
    w.u16(1);
    w.u16(24);
    w.u32(0);
    w.u32(0);
    w.u32(3780);
    w.u32(3780);
    w.u32(0);
    w.u32(0);
    std::vector<std::uint8_t> bytes = w.take();
    bytes.resize(bytes.size() + dataBytes, 0);
    return bytes;
}

// alpha needs width × height entries, because it is indexed like the picture.
std::vector<std::uint8_t> iconFile(const IndexedImage& image, std::span<const std::uint8_t> alpha) {
    Writer bitmap;
    bitmap.u32(40);
    bitmap.i32(image.width);
    bitmap.i32(image.height * 2);  // colour rows and mask rows
    bitmap.u16(1);
    bitmap.u16(32);
    bitmap.u32(0);
    bitmap.u32(0);
    bitmap.u32(0);
    bitmap.u32(0);
    bitmap.u32(0);
    bitmap.u32(0);
    for (std::int32_t y = image.height - 1; y >= 0; --y) {
        for (std::int32_t x = 0; x < image.width; ++x) {
            const Rgb c = image.at(x, y);
            bitmap.u8(c.b);
            bitmap.u8(c.g);
            bitmap.u8(c.r);
            bitmap.u8(alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + x]);
        }
    }
    // The 1-bit mask follows the colour rows, also bottom-up and padded to 4 bytes. A set bit
    // means transparent, which only alpha 0 gives; alpha 1 already leaves it clear.
    for (std::int32_t y = image.height - 1; y >= 0; --y) {
        const std::size_t start = bitmap.size();
        std::uint32_t acc = 0;
        int used = 0;
        for (std::int32_t x = 0; x < image.width; ++x) {
            const bool clear =
                alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + x] == 0;
            acc = acc << 1 | (clear ? 1u : 0u);
            if (++used == 8) {
                bitmap.u8(acc);
                acc = 0;
                used = 0;
            }
        }
        if (used) bitmap.u8(acc << (8 - used));
        bitmap.padTo4(start);
    }
    const std::vector<std::uint8_t> body = bitmap.take();

    Writer w;
    w.u16(0);
    w.u16(1);
    w.u16(1);
    // The directory has one byte per dimension, and 0 stands for 256, which is what the mask makes
    // of it.
    w.u8(static_cast<std::uint32_t>(image.width & 0xFF));
    w.u8(static_cast<std::uint32_t>(image.height & 0xFF));
    w.u8(0);
    w.u8(0);
    w.u16(1);
    w.u16(32);
    w.u32(static_cast<std::uint32_t>(body.size()));
    // The image starts after the 6-byte header and one 16-byte directory entry.
    w.u32(22);
    w.append(body);
    return w.take();
}

std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

// Binary mode keeps line ends and control bytes as stored. An empty file gives an empty vector;
// one that cannot be opened throws.
std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state too, so this check covers both steps.
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace cab::test
