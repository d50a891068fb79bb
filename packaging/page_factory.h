#pragma once

#include "platform/automation/hresult.h"
#include "platform/automation/unknown.h"

namespace cab {
class Cabinet;
}

namespace cab::packaging {

// Builds one page as the framework does: the control, its five children from the design layout, the
// wiring of their events to the handlers, then start-up. A child that cannot be created leaves its
// place empty (each call on it fails as its creation did) and the rest of the page comes up.
[[nodiscard]] HResult createPage(Ref<Cabinet>& out);

}  // namespace cab::packaging
