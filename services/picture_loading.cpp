/*
 * Loads a picture by its mapped path and keeps a failure as a number that decides about the
 * message box.
 */
#include "services/picture_loading.h"

#include "platform/automation/failure.h"
#include "platform/automation/late_binding.h"
#include "platform/os/message_box.h"
#include "platform/os/picture_file.h"
#include "services/guard.h"
#include "services/runtime_access.h"

namespace cab::MGlobal {

Ref<Dispatch> LadeBild(std::string& name) {
    Ref<Dispatch> result;
    std::int32_t failure = 0;
    try {
        const std::string path = MapPath(name);
        throwIfFailed(os::loadPictureFile(path, result), "LoadPicture");
    } catch (const Failure& f) {
        failure = f.number;
    }
    if (failure != 0) {
        // The path is mapped again because the first one ended with the try block; if this fails,
        // no box appears.
        skipFailures([&] {
            throwIfFailed(os::messageBox("Picture '" + MapPath(name) + "' can not be loaded !"), "MsgBox");
        });
    }
    return result;
}

}  // namespace cab::MGlobal
