#pragma once

#include <string>

#include "platform/automation/dispatch.h"

namespace cab::os {

// The system picture loader: the picture file at `path` as the system's picture object (an
// IPictureDisp), loaded as it is stored, its size in HIMETRIC as measured on this screen. A missing
// file gives hr::FileNotFound, an unreadable one or a folder hr::AccessDenied, and a file that is not
// a whole picture of a format the system reads (BMP, GIF, JPEG, ICO; not PNG) the invalid-picture
// result, error 481. UI thread only.
[[nodiscard]] HResult loadPictureFile(const std::string& path, Ref<Dispatch>& out);

}  // namespace cab::os
