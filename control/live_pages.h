#pragma once

namespace cab {

// How many pages of this library exist: while any does, the library must stay loaded.
[[nodiscard]] int livePages();

}  // namespace cab
