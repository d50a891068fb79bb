#pragma once

#include "platform/automation/hresult.h"
#include "platform/automation/unknown.h"

namespace cab {
class Cabinet;
}

namespace cab::packaging {

// Builds one page as the framework does: the control, its five children from the design layout, the
// wiring of their events to the handlers, then start-up. Fails when a child cannot be created.
[[nodiscard]] HResult createPage(Ref<Cabinet>& out);

}  // namespace cab::packaging
