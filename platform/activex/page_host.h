#pragma once

#include <windows.h>

#include <ocidl.h>
#include <oleidl.h>

#include <memory>
#include <vector>

#include "platform/framework/user_control.h"

namespace cab::activex {

class ChildSite;

// The Windows host of a page: its window and its own device context once a container activates it,
// the sites of the children the system hosts, and the painting of its background. The ActiveX
// object that serves the page to its container (page_control.cpp) drives it.
class PageHost final : public fw::ControlHost {
  public:
    explicit PageHost(fw::UserControl& page);
    ~PageHost() override;
    PageHost(const PageHost&) = delete;
    PageHost& operator=(const PageHost&) = delete;

    HResult createChild(const std::string& name, const Guid& clsid, const fw::Rect& rect,
                        std::span<const fw::StoredSetting> settings, std::span<const std::uint8_t> stream,
                        Ref<Dispatch>& object) override;
    HResult advise(Dispatch* child, Ref<Dispatch> sink, std::uint32_t& cookie) override;
    void unadvise(Dispatch* child, std::uint32_t cookie) override;
    [[nodiscard]] std::int32_t windowHandle() const override;
    [[nodiscard]] std::int32_t deviceContext() const override;
    void changed() override;

    // --- what the page's ActiveX object asks of it
    // The container's in-place site while the page is active in place (not counted here).
    void setInPlaceSite(IOleInPlaceSite* site) { inPlaceSite_ = site; }
    // Makes the page's window inside `parent` at `position` (pixels) and activates the children in it.
    [[nodiscard]] HResult createWindow(HWND parent, const RECT& position);
    void destroyWindow();
    [[nodiscard]] HWND window() const { return window_; }
    // Moves the page's window as the container asks (the page's Resize follows from its owner).
    void moveWindow(const RECT& position);
    // Shows or hides the window; true when it has just become visible.
    bool setVisible(bool visible);
    // Paints the page into `dc` within `bounds`: background colour, picture, then the page's Paint.
    void paint(HDC dc, const RECT& bounds);
    // The page's size in pixels of this screen.
    [[nodiscard]] SIZE pixelSize() const;
    // Closes and releases every child the system hosts.
    void releaseChildren();

    [[nodiscard]] fw::UserControl& page() const { return page_; }
    [[nodiscard]] std::int32_t backColor() const { return page_.backColor(); }

  private:
    struct HostedChild;
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void activateChild(HostedChild& child);

    fw::UserControl& page_;
    HWND window_ = nullptr;
    HDC paintDc_ = nullptr;  // the target of a paint in progress
    bool visible_ = false;
    IOleInPlaceSite* inPlaceSite_ = nullptr;
    std::vector<std::unique_ptr<HostedChild>> children_;
};

// Twips of the design page and pixels of this screen.
[[nodiscard]] int pixelsX(float twips);
[[nodiscard]] int pixelsY(float twips);

}  // namespace cab::activex
