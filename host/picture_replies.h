#pragma once

#include <cstdint>
#include <string>

#include "host/ui_bridge.h"
#include "platform/framework/user_control.h"
#include "platform/os/picture.h"
#include "platform/runtime/simulated_runtime.h"

namespace cab::host {

// Pictures for the browser, as PNG.

// A picture as a PNG reply; 500 when it cannot be encoded.
[[nodiscard]] Reply pngReply(const os::Picture& picture);

// A picture named relative to the project folder, found through the runtime's MapPath only: 403 for
// a name MapPath refuses, 404 for no such file, 422 for a file the picture loader does not read.
[[nodiscard]] Reply projectPicture(const rt::SimulatedRuntime& runtime, const std::string& name);

// A picture the page holds (its background, an alarm symbol it handed back); 404 when it holds none
// with that handle or there is no page.
[[nodiscard]] Reply heldPicture(const fw::UserControl* page, std::uint32_t handle);

}  // namespace cab::host
