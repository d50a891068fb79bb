// The services whose work the system does, as the page calls them: each call is recorded here, the
// same on every system, and handed to the system's backend.
#include "platform/automation/conversion.h"
#include "platform/automation/late_binding.h"
#include "platform/automation/probe.h"
#include "platform/automation/variant.h"
#include "platform/os/picture_file.h"
#include "platform/os/profile_reader.h"
#include "platform/os/system_services.h"

namespace cab::os {
namespace {

// A picture property by its IPictureDisp id, 0 when it cannot be read.
std::int32_t pictureProperty(Dispatch& picture, DispId id) {
    Variant value;
    if (picture.invoke(id, InvokeKind::PropertyGet, {}, &value, nullptr).failed()) return 0;
    const auto n = toLong(value);
    return n.ok() ? n.value : 0;
}

constexpr DispId PictureTypeId = 3, PictureWidthId = 4, PictureHeightId = 5;

}  // namespace

ProfileString getPrivateProfileString(std::string_view section, std::string_view key,
                                      std::string_view defaultText, std::uint32_t bufferSize,
                                      const std::string& path) {
    ProfileString read = system::readProfileString(section, key, defaultText, bufferSize, path);
    Probe& probe = Probe::instance();
    if (probe.recording())
        probe.record(ProfileRecord{path, std::string(section), std::string(key), std::string(defaultText),
                                   bufferSize, read.count, read.text});
    return read;
}

HResult loadPictureFile(const std::string& path, Ref<Dispatch>& out) {
    const HResult hr = system::loadPictureFile(path, out);
    Probe& probe = Probe::instance();
    if (probe.recording()) {
        PictureRecord r{path, 0, 0, 0, 0};
        if (hr.failed()) {
            r.failure = failureOf(hr, nullptr, "LoadPicture").number;
        } else if (out) {
            // What the picture says of itself is no call of the page's.
            const Probe::Quiet quiet(probe);
            r.type = static_cast<std::int16_t>(pictureProperty(*out, PictureTypeId));
            r.width = pictureProperty(*out, PictureWidthId);
            r.height = pictureProperty(*out, PictureHeightId);
        }
        probe.record(std::move(r));
    }
    return hr;
}

}  // namespace cab::os
