#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/dispatch.h"
#include "platform/framework/events.h"
#include "platform/framework/site.h"

namespace cab::fw {

enum class Lifecycle { Initialize, Resize, Show, Paint, Terminate };

// What a host drives of a control it shows: its life and its size. (Our stand-in for the control
// interfaces a container speaks.)
inline const Guid IID_HostedControl = Guid::of("{6B1C2E0A-4F7D-4C58-9E0B-2A9D51C3E703}");

class HostedControl {
  public:
    // Raises Show.
    virtual HResult show() = 0;
    // The host gives the control a new size in twips, then raises Resize.
    virtual HResult resize(float widthTwips, float heightTwips) = 0;
    // Raises Paint.
    virtual HResult paint() = 0;
    // Raises Terminate, once; the host releases the control afterwards.
    virtual HResult terminate() = 0;

  protected:
    ~HostedControl() = default;
};

// One child of a page as the framework created it.
struct Child {
    std::string name;
    std::string progId;
    Rect rect;
    Ref<Dispatch> object;
    std::uint32_t cookie = 0;
};

class UserControl;

// Where a page lives in the system: its window and device context, and the children that the
// system hosts (on Windows, every control that is not the framework's own). One backend per system:
// on our Linux platform handles are numbers and every child is an object of this process; on Windows
// the page is an ActiveX control with a window and the container of its children.
class ControlHost {
  public:
    virtual ~ControlHost() = default;

    // Makes the child of `clsid`, sites it on the page as `name` at `rect` and hands it its stored
    // settings or stream; `object` is what the page then calls and `events` where its events go.
    [[nodiscard]] virtual HResult createChild(const std::string& name, const Guid& clsid, const Rect& rect,
                                              std::span<const StoredSetting> settings,
                                              std::span<const std::uint8_t> stream,
                                              Ref<Dispatch>& object) = 0;
    // Connects `sink` to the events of a child this host made; `cookie` undoes it.
    [[nodiscard]] virtual HResult advise(Dispatch* child, Ref<Dispatch> sink, std::uint32_t& cookie) = 0;
    virtual void unadvise(Dispatch* child, std::uint32_t cookie) = 0;

    [[nodiscard]] virtual std::int32_t windowHandle() const = 0;
    [[nodiscard]] virtual std::int32_t deviceContext() const = 0;
    // The page's size, colour or picture changed.
    virtual void changed() = 0;
};

// A child that is an object of this process, made through the class registry, sited and given its
// stream through the framework's own interfaces: what ControlHost::createChild does for every
// control of our platform. A child that cannot read its stream fails the call.
[[nodiscard]] HResult createOwnChild(const std::string& name, const Guid& clsid, const Rect& rect,
                                     std::span<const StoredSetting> settings,
                                     std::span<const std::uint8_t> stream, Ref<Dispatch>& object);

// The user-control base of a page: its size in twips, background colour and picture, window and
// device-context handles, its children by name, and the five lifecycle events. Property writes are
// platform calls: they are recorded and can be made to fail ("UserControl.Height", ...).
class UserControl : public Dispatch, public HostedControl {
  public:
    UserControl();
    ~UserControl() override;

    void* queryInterface(const Guid& iid) override;
    HResult invoke(DispId id, InvokeKind kind, std::span<Variant> args, Variant* result,
                   ExcepInfo* excep) override;
    HResult idOfName(std::string_view name, DispId& id) override;

    // --- the page's view of itself
    [[nodiscard]] HResult putHeight(float twips);
    [[nodiscard]] HResult putWidth(float twips);
    [[nodiscard]] HResult putBackColor(std::int32_t rgb);
    [[nodiscard]] HResult putPicture(Ref<Dispatch> picture);
    [[nodiscard]] HResult getHWnd(std::int32_t& handle) const;
    [[nodiscard]] HResult getHDC(std::int32_t& handle) const;
    // The child called `name` (a new reference each time); hr::InvalidArg when there is none.
    [[nodiscard]] HResult child(std::string_view name, Ref<Dispatch>& out) const;
    // The same, borrowed for one call: the page holds it no longer than the statement that uses it.
    // Inline: the status poll asks for its footer a dozen times a second.
    [[nodiscard]] Dispatch* childObject(std::string_view name) const {
        for (const Child& c : children_)
            if (c.name.size() == name.size() &&
                std::char_traits<char>::compare(c.name.data(), name.data(), name.size()) == 0)
                return c.object.get();
        return nullptr;
    }

    // --- the framework's side: building the page from its layout and wiring its events
    // Creates a child by ProgID through the class registry, sites it and, when there is one, hands
    // it its stored stream. A child that cannot read its stream fails the call and is not added.
    [[nodiscard]] HResult addChild(std::string name, std::string progId, const Rect& rect,
                                   std::span<const StoredSetting> settings,
                                   std::span<const std::uint8_t> stream = {});
    // Holds the place of a child that could not be made (`failure`, what its creation gave): the page
    // comes up without it, and every call the page makes on it fails as its creation did.
    void addMissingChild(std::string name, std::string progId, const Rect& rect, HResult failure);
    // Connects handlers to a child's events.
    [[nodiscard]] HResult connect(std::string_view childName,
                                  std::vector<std::pair<DispId, EventSink::Handler>> handlers);
    void onLifecycle(Lifecycle event, std::function<void()> handler);
    // The size the page is designed at, before anything runs (no platform call).
    void setDesignSize(float widthTwips, float heightTwips) {
        width_ = widthTwips;
        height_ = heightTwips;
    }
    // Raises Initialize; the class factory calls it once the children exist and are wired.
    void initialize();

    // --- the host's side
    HResult show() override;
    HResult resize(float widthTwips, float heightTwips) override;
    HResult paint() override;
    HResult terminate() override;

    [[nodiscard]] float height() const { return height_; }
    [[nodiscard]] float width() const { return width_; }
    [[nodiscard]] std::int32_t backColor() const { return backColor_; }
    [[nodiscard]] const Ref<Dispatch>& picture() const { return picture_; }
    [[nodiscard]] const std::vector<Child>& children() const { return children_; }
    [[nodiscard]] bool terminated() const { return terminated_; }
    [[nodiscard]] ControlHost& host() const { return *host_; }

    // The system's host of a new page (control_host_*.cpp).
    [[nodiscard]] static std::unique_ptr<ControlHost> makeHost(UserControl& page);

  private:
    [[nodiscard]] HResult propertyCall(std::string_view member, const Variant& value) const;
    [[nodiscard]] HResult handleRead(std::string_view member, std::int32_t value, std::int32_t& handle) const;
    void raise(Lifecycle event, const char* name);

    float height_ = 0;
    float width_ = 0;
    std::int32_t backColor_ =
        static_cast<std::int32_t>(0x8000000Fu);  // the system's button-face colour, as a new control has
    Ref<Dispatch> picture_;
    bool terminated_ = false;
    std::vector<Child> children_;
    std::array<std::function<void()>, 5> lifecycle_;
    std::unique_ptr<ControlHost> host_;  // last: made for this page, gone before the rest of it
};

}  // namespace cab::fw
