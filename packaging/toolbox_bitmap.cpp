/*
 * Turns a picture drawn in characters into the bytes of an uncompressed 24-bit BMP file. Each
 * character is looked up as a colour while the pixel rows are written behind the two headers, from
 * the picture's last row up to its first. The rows of the picture have to match the width and
 * height constants, since the loops index by those.
 */
#include "packaging/toolbox_bitmap.h"

#include <cstdint>

#include "platform/os/byte_io.h"

namespace cab::packaging {
namespace {

// Top row first. ' ' is the toolbox's grey, '#' the cabinet's frame, '=' its doors, 'o' the handles.
constexpr const char* Picture[ToolboxBitmapHeight] = {
    "                ", "  ############  ", "  #====##====#  ", "  #====##====#  ", "  #====##====#  ",
    "  #====##====#  ", "  #===o##o===#  ", "  #===o##o===#  ", "  #====##====#  ", "  #====##====#  ",
    "  #====##====#  ", "  ############  ", "  ##        ##  ", "  ##        ##  ", "                ",
};

struct Colour {
    std::uint8_t r, g, b;
};

// The default takes the space and also any character without a case, so a stray one shows as
// background grey.
Colour colourOf(char c) {
    switch (c) {
        case '#':
            return {0x40, 0x40, 0x40};
        case '=':
            return {0x9C, 0xA8, 0xB4};
        case 'o':
            return {0xFF, 0xD0, 0x20};
        default:
            return {0xC0, 0xC0, 0xC0};
    }
}

}  // namespace

std::string toolboxBitmap() {
    // A BMP row is padded to a multiple of four bytes: 16 pixels take 48 bytes and stay at 48,
    // while 15 would take 45 and be rounded up.
    constexpr std::uint32_t rowBytes = (ToolboxBitmapWidth * 3 + 3) / 4 * 4;
    constexpr std::uint32_t pixelBytes = rowBytes * ToolboxBitmapHeight;
    constexpr std::uint32_t headers = 14 + 40;
    os::ByteWriter w;
    w.raw("BM");
    // The whole file's size: 54 bytes of headers and 15 rows of 48 make 774.
    w.u32(headers + pixelBytes);
    w.u32(0);
    w.u32(headers);
    w.u32(40);
    w.u32(ToolboxBitmapWidth);
    w.u32(ToolboxBitmapHeight);  // positive: bottom row first
    w.u16(1);                    // planes
    w.u16(24);                   // bits per pixel
    w.u32(0);                    // no compression
    w.u32(pixelBytes);
    w.u32(2835);  // 72 dots per inch, in dots per metre
    w.u32(2835);
    w.u32(0);
    w.u32(0);
    for (int y = ToolboxBitmapHeight - 1; y >= 0; --y) {
        for (int x = 0; x < ToolboxBitmapWidth; ++x) {
            const Colour c = colourOf(Picture[y][x]);
            // BMP stores a pixel as blue, green, red.
            w.u8(c.b);
            w.u8(c.g);
            w.u8(c.r);
        }
        for (std::uint32_t pad = ToolboxBitmapWidth * 3; pad < rowBytes; ++pad) w.u8(0);
    }
    return w.take();
}

}  // namespace cab::packaging
