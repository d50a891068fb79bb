/*
 * Loads a picture file measured at the screen's horizontal resolution and hands it out as a
 * Dispatch reference, with the loader's result unchanged.
 */
#include "platform/os/picture_file.h"

#include "platform/os/picture_loader.h"
#include "platform/os/screen_metrics.h"
#include "platform/os/system_services.h"

namespace cab::os {

HResult system::loadPictureFile(const std::string& path, Ref<Dispatch>& out) {
    Ref<Picture> picture;
    const HResult hr = loadPicture(path, picture, screenMetrics().dotsPerInchX());
    out = Ref<Dispatch>(picture.get());
    return hr;
}

}  // namespace cab::os
