#pragma once

#include "platform/automation/dispatch.h"

namespace cab::fw {

// The members through which a page places a child, in twips: what a container's extender of the
// child answers, and our own controls answer as well.
inline constexpr DispId FontId = -512;
inline constexpr DispId LeftId = static_cast<DispId>(0x80010103u);
inline constexpr DispId TopId = static_cast<DispId>(0x80010104u);
inline constexpr DispId WidthId = static_cast<DispId>(0x80010105u);
inline constexpr DispId HeightId = static_cast<DispId>(0x80010106u);

}  // namespace cab::fw
