#pragma once

namespace cab::ctl {

// Makes our footer, header, caption and alarm-information controls creatable by their ProgIDs.
void registerControls();

}  // namespace cab::ctl
