#pragma once

#include <string>
#include <vector>

#include "platform/automation/table_dispatch.h"
#include "platform/controls/font.h"
#include "platform/framework/events.h"
#include "platform/framework/placement_ids.h"
#include "platform/framework/site.h"

namespace cab::ctl {

// Member ids every one of our placed controls answers: its font and its place on the page.
inline constexpr DispId FontId = fw::FontId;
inline constexpr DispId LeftId = fw::LeftId;
inline constexpr DispId TopId = fw::TopId;
inline constexpr DispId WidthId = fw::WidthId;
inline constexpr DispId HeightId = fw::HeightId;

#define CAB_PLACED_CONTROL_MEMBERS                                                                        \
    {::cab::ctl::FontId, "Font", ::cab::GetOnly, 0}, {::cab::ctl::LeftId, "Left", ::cab::GetPut, 0},      \
        {::cab::ctl::TopId, "Top", ::cab::GetPut, 0}, {::cab::ctl::WidthId, "Width", ::cab::GetPut, 0}, { \
        ::cab::ctl::HeightId, "Height", ::cab::GetPut, 0                                                  \
    }

// The shared base of our child controls: sited on a page, placed in twips, with a font and events.
class HostedChild : public TableDispatch, public fw::EventSource, public fw::SitedControl {
  public:
    void* queryInterface(const Guid& iid) override;
    HResult advise(Ref<Dispatch> sink, std::uint32_t& cookie) override {
        return events_.advise(std::move(sink), cookie);
    }
    HResult unadvise(std::uint32_t cookie) override { return events_.unadvise(cookie); }
    void site(std::string_view name, const fw::Rect& rect,
              std::span<const fw::StoredSetting> settings) override;

    [[nodiscard]] const fw::Rect& rect() const { return rect_; }
    [[nodiscard]] Font& font() const { return *font_; }
    [[nodiscard]] std::size_t sinkCount() const { return events_.count(); }
    [[nodiscard]] const std::vector<fw::StoredSetting>& storedSettings() const { return settings_; }
    // The stream a streamed control was given (empty for the others).
    [[nodiscard]] const std::vector<std::uint8_t>& storedStream() const { return stream_; }

  protected:
    HostedChild(const std::string& typeName, std::span<const MemberInfo> members);
    void recordCallback(std::string_view event, std::span<const Variant> args) const;

    // Answers the placement and font members; false for any other member.
    bool invokePlacement(const MemberInfo& member, InvokeKind kind, const Arguments& args, Variant* result);
    // A stored setting this control knows; the base handles the font's.
    virtual void restore(const fw::StoredSetting& setting);
    // Raises event `id`, called `event`, whose arguments pass something by reference: what the sinks
    // left in them is recorded as the event's callback result.
    template <std::size_t N>
    void raiseCallback(DispId id, std::string_view event, Variant (&&args)[N]) {
        static_assert(N <= fw::EventConnections::MaxEventArguments);
        (void)events_.raise(id, std::span<Variant>(args, N));
        recordCallback(event, std::span<const Variant>(args, N));
    }

    fw::EventConnections events_;
    fw::Rect rect_;
    Ref<Font> font_;
    std::vector<fw::StoredSetting> settings_;
    std::vector<std::uint8_t> stream_;
};

}  // namespace cab::ctl
