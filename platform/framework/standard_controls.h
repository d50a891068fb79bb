#pragma once

namespace cab::fw {

// Makes the framework's own controls (the standard timer) creatable by their ProgIDs.
void registerStandardControls();

}  // namespace cab::fw
