/*
 * Answers picture requests with PNG data. One path loads a file of the project folder, the other
 * looks up a picture the page holds; both end in pngReply, and a failure on the way becomes an
 * HTTP status with a message.
 */
#include "host/picture_replies.h"

#include "host/page_view.h"
#include "platform/os/picture_loader.h"
#include "platform/os/screen_metrics.h"

namespace cab::host {

Reply pngReply(const os::Picture& picture) {
    std::vector<std::uint8_t> png;
    if (picture.encodePng(png).failed()) return Reply::error(500, "the picture cannot be encoded");
    Reply r;
    r.contentType = "image/png";
    r.bytes.assign(png.begin(), png.end());
    return r;
}

Reply projectPicture(const rt::SimulatedRuntime& runtime, const std::string& name) {
    std::string path;
    if (runtime.mapPath(name, path).failed())
        return Reply::error(403,
                            "MapPath refuses '" + name + "': the name is empty or leaves the project folder");
    Ref<os::Picture> picture;
    const HResult hr = os::loadPicture(path, picture, os::screenMetrics().dotsPerInchX());
    // Tested before the general failure, because a missing file is a failed result too and would
    // otherwise be answered with 422.
    if (hr == hr::FileNotFound)
        return Reply::error(404, "there is no picture '" + name + "' in the project folder");
    if (hr.failed() || !picture) return Reply::error(422, "'" + name + "' is not a picture the loader reads");
    return pngReply(*picture);
}

Reply heldPicture(const fw::UserControl* page, std::uint32_t handle) {
    // Without a page there is no lookup, and the null leads to the same 404 as an unknown handle.
    os::Picture* picture = page ? pictureOf(*page, handle) : nullptr;
    if (!picture) return Reply::error(404, "the page holds no picture " + std::to_string(handle));
    return pngReply(*picture);
}

}  // namespace cab::host
