#include "packaging/toolbox_bitmap.h"

#include <cstdint>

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

void put(std::string& s, std::uint32_t v, int width) {
    for (int i = 0; i < width; ++i) s += static_cast<char>(v >> (8 * i));
}

}  // namespace

std::string toolboxBitmap() {
    constexpr std::uint32_t rowBytes = (ToolboxBitmapWidth * 3 + 3) / 4 * 4;
    constexpr std::uint32_t pixelBytes = rowBytes * ToolboxBitmapHeight;
    constexpr std::uint32_t headers = 14 + 40;
    std::string s;
    s += "BM";
    put(s, headers + pixelBytes, 4);
    put(s, 0, 4);
    put(s, headers, 4);
    put(s, 40, 4);
    put(s, ToolboxBitmapWidth, 4);
    put(s, ToolboxBitmapHeight, 4);  // positive: bottom row first
    put(s, 1, 2);                    // planes
    put(s, 24, 2);                   // bits per pixel
    put(s, 0, 4);                    // no compression
    put(s, pixelBytes, 4);
    put(s, 2835, 4);  // 72 dots per inch, in dots per metre
    put(s, 2835, 4);
    put(s, 0, 4);
    put(s, 0, 4);
    for (int y = ToolboxBitmapHeight - 1; y >= 0; --y) {
        for (int x = 0; x < ToolboxBitmapWidth; ++x) {
            const Colour c = colourOf(Picture[y][x]);
            s += static_cast<char>(c.b);
            s += static_cast<char>(c.g);
            s += static_cast<char>(c.r);
        }
        for (std::uint32_t pad = ToolboxBitmapWidth * 3; pad < rowBytes; ++pad) s += '\0';
    }
    return s;
}

}  // namespace cab::packaging
