#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/automation/guid.h"
#include "platform/automation/variant.h"

namespace cab::fw {

// A child's place on its page, in twips of the design page.
struct Rect {
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;
};

// One stored design-time setting of a child (a property bag entry or a setting from its stream).
struct StoredSetting {
    std::string name;
    Variant value;
};

inline const Guid IID_SitedControl = Guid::of("{6B1C2E0A-4F7D-4C58-9E0B-2A9D51C3E702}");

// How the framework places a child on its page and restores its stored settings, once, right after
// creating it and before the page's own start-up runs.
class SitedControl {
  public:
    virtual void site(std::string_view name, const Rect& rect, std::span<const StoredSetting> settings) = 0;

  protected:
    ~SitedControl() = default;
};

inline const Guid IID_StreamedControl = Guid::of("{6B1C2E0A-4F7D-4C58-9E0B-2A9D51C3E704}");

// A child that keeps its design-time state as one stream of bytes, laid out as the control alone
// knows, instead of named settings. The framework hands the stream over once, right after siting.
class StreamedControl {
  public:
    // Fails (hr::InvalidArg) for a stream the control cannot read; the page then has no such child.
    [[nodiscard]] virtual HResult loadStream(std::span<const std::uint8_t> stream) = 0;

  protected:
    ~StreamedControl() = default;
};

}  // namespace cab::fw
