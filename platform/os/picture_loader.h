#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/automation/late_binding.h"
#include "platform/os/picture.h"

namespace cab::os {

// What a picture file may claim before it is refused, so that a hostile file costs neither gigabytes
// nor minutes: the file's size, each side and the pixel count of the decoded picture.
struct PictureLimits {
    std::size_t maxFileBytes = std::size_t{32} << 20;
    std::int32_t maxSide = 16384;
    std::int64_t maxPixels = std::int64_t{32} << 20;
};

// The result for every file that is not a whole picture of an accepted format: CTL_E_INVALIDPICTURE,
// 0x800A01E1, which reads as run-time error 481.
inline constexpr HResult InvalidPicture = hresultForError(err::InvalidPicture);

// The stand-in for the system picture loader: reads the file at `path` and gives the picture as it is
// stored (no scaling, no colour conversion). The format is told by the content, never the file name;
// BMP, GIF, JPEG and ICO are accepted, anything else (PNG included, which the system loader does not
// read) gives InvalidPicture, as do an empty, oversized, truncated or corrupt file. A missing file gives
// hr::FileNotFound, an unreadable one or a folder hr::AccessDenied. An animated GIF gives its first
// frame. `dotsPerInch` (1440 / twips per pixel) scales the HIMETRIC size. UI thread only.
[[nodiscard]] HResult loadPicture(const std::string& path, Ref<Picture>& out, int dotsPerInch = 96);

// The decoding half of loadPicture, for bytes already in memory.
[[nodiscard]] HResult decodePicture(std::span<const std::uint8_t> bytes, Ref<Picture>& out,
                                    int dotsPerInch = 96, const PictureLimits& limits = {});

}  // namespace cab::os
