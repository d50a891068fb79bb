#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/os/picture_loader.h"

// The bytes go where a file's bytes go after loadPicture has read them. A smaller pixel bound than
// the loader's keeps every run fast; the code paths are the same.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    cab::os::PictureLimits limits;
    limits.maxPixels = std::int64_t{1} << 22;
    cab::Ref<cab::os::Picture> picture;
    if (cab::os::decodePicture(std::span<const std::uint8_t>(data, size), picture, 96, limits).ok()) {
        std::vector<std::uint8_t> png;
        if (picture->encodePng(png).failed() || png.empty()) __builtin_trap();
    }
    return 0;
}
