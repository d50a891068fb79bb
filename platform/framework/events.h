#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/automation/dispatch.h"
#include "platform/automation/table_dispatch.h"
#include "platform/automation/variant.h"

namespace cab::fw {

// Our connection point: a control's outgoing events reach every advised sink as an invoke of the
// event's id (its position in the control's event interface).
inline const Guid IID_EventSource = Guid::of("{6B1C2E0A-4F7D-4C58-9E0B-2A9D51C3E701}");

class EventSource {
  public:
    virtual HResult advise(Ref<Dispatch> sink, std::uint32_t& cookie) = 0;
    virtual HResult unadvise(std::uint32_t cookie) = 0;

  protected:
    ~EventSource() = default;
};

// The sinks of one control, and the raising of its events.
class EventConnections {
  public:
    HResult advise(Ref<Dispatch> sink, std::uint32_t& cookie);
    HResult unadvise(std::uint32_t cookie);
    // Raises event `id` with its arguments in natural order (by-reference arguments let the sink
    // answer). Every sink is called; the sinks' results are not the raiser's business. An event has at
    // most MaxEventArguments arguments: a list of more does not compile, a span of more is not raised
    // and gets hr::BadParamCount.
    static constexpr std::size_t MaxEventArguments = 8;
    void raise(DispId id) { (void)raise(id, std::span<Variant>()); }
    template <std::size_t N>
    void raise(DispId id, Variant (&&args)[N]) {
        static_assert(N <= MaxEventArguments, "an event has at most MaxEventArguments arguments");
        (void)raise(id, std::span<Variant>(args, N));
    }
    HResult raise(DispId id, std::span<Variant> naturalArgs);
    [[nodiscard]] std::size_t count() const { return sinks_.size(); }

  private:
    std::vector<std::pair<std::uint32_t, Ref<Dispatch>>> sinks_;
    std::uint32_t nextCookie_ = 1;
};

// A sink that runs a handler per event id. A failure that escapes a handler stops here, at the
// boundary where the event enters the page, so nothing reaches the control that raised it.
class EventSink final : public Dispatch {
  public:
    using Handler = std::function<void(const Arguments&)>;

    EventSink(std::string sourceName, std::vector<std::pair<DispId, Handler>> handlers);

    HResult invoke(DispId id, InvokeKind kind, std::span<Variant> args, Variant* result,
                   ExcepInfo* excep) override;
    HResult idOfName(std::string_view name, DispId& id) override;
    [[nodiscard]] std::string typeName() const override { return sourceName_ + "Events"; }

  private:
    std::string sourceName_;
    std::vector<std::pair<DispId, Handler>> handlers_;
};

// Called with what a contained failure left behind; the default writes it to standard error.
void setUncontainedFailureHandler(
    std::function<void(const std::string& where, std::int32_t number, const std::string& description)>
        handler);

}  // namespace cab::fw
