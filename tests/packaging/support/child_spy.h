#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/dispatch.h"
#include "platform/framework/events.h"
#include "platform/framework/site.h"

namespace cab::test {

// Stands between a page and one of its children: passes every call on to the child and keeps what
// the page gave it when siting it, and the event sink the page connected to it.
class ChildSpy final : public Dispatch,
                       public fw::EventSource,
                       public fw::SitedControl,
                       public fw::StreamedControl {
  public:
    explicit ChildSpy(Ref<Dispatch> child) : child_(std::move(child)) {}

    void* queryInterface(const Guid& iid) override;
    HResult invoke(DispId id, InvokeKind kind, std::span<Variant> args, Variant* result,
                   ExcepInfo* excep) override {
        return child_->invoke(id, kind, args, result, excep);
    }
    HResult idOfName(std::string_view name, DispId& id) override { return child_->idOfName(name, id); }
    [[nodiscard]] std::string typeName() const override { return child_->typeName(); }

    HResult advise(Ref<Dispatch> sink, std::uint32_t& cookie) override;
    HResult unadvise(std::uint32_t cookie) override;
    void site(std::string_view name, const fw::Rect& rect,
              std::span<const fw::StoredSetting> settings) override;
    HResult loadStream(std::span<const std::uint8_t> stream) override;

    [[nodiscard]] Dispatch* child() const { return child_.get(); }

    // What the page did, in order.
    std::string sitedName;
    fw::Rect rect;
    std::vector<fw::StoredSetting> settings;
    std::vector<std::uint8_t> stream;
    bool sited = false;
    bool streamed = false;
    Ref<Dispatch> sink;

  private:
    Ref<Dispatch> child_;
};

// Puts spies in front of the classes of the page's five children, for one test.
class ChildSpies {
  public:
    ChildSpies();
    ~ChildSpies();
    ChildSpies(const ChildSpies&) = delete;
    ChildSpies& operator=(const ChildSpies&) = delete;

    // The spy of the child the page sited as `name`; throws when there is none.
    [[nodiscard]] ChildSpy& operator[](std::string_view name) const;
    // Every spy, in the order the page created the children.
    std::vector<Ref<ChildSpy>> created;
};

}  // namespace cab::test
