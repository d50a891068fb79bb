#pragma once

#include <windows.h>

#include <ocidl.h>
#include <oleidl.h>

#include <string>

#include "platform/automation/guid.h"
#include "platform/automation/hresult.h"

namespace cab::host {

class ContainerSite;

// What a station's runtime does with a page on Windows: creates it by class identity through the
// class registry (so the call is recorded as on our platform), sites it in a frame window of its
// own, activates it in place, shows, resizes, paints and closes it. UI thread only.
class PageContainer {
  public:
    PageContainer();
    ~PageContainer();
    PageContainer(const PageContainer&) = delete;
    PageContainer& operator=(const PageContainer&) = delete;

    // Creates the control (its start-up runs) and sites it; nothing is shown yet.
    [[nodiscard]] HResult create(const Guid& clsid);
    // In-place activation the first time; every later time the page is hidden first, so that it
    // becomes visible again as the framework raises Show.
    [[nodiscard]] HResult show();
    // The host's new size for the page, in twips (the page's Resize follows).
    [[nodiscard]] HResult resize(float widthTwips, float heightTwips);
    // One paint of the page into a surface of the container's (the page's Paint follows once).
    [[nodiscard]] HResult paint();
    // Closes the page and lets go of every reference, so that its last release terminates it.
    void close();

    [[nodiscard]] bool created() const { return object_ != nullptr; }
    [[nodiscard]] HWND frame() const { return frame_; }
    // The page's own window once it is active in place, else null.
    [[nodiscard]] HWND pageWindow() const;
    // The window of the page's child called `name` (our controls name their windows so).
    [[nodiscard]] HWND childWindow(const std::string& name) const;
    // The place the page last asked for (OnPosRectChange), in pixels of the frame.
    [[nodiscard]] RECT requestedPlace() const;
    // References the page holds of the container's site, for checks.
    [[nodiscard]] ULONG siteReferences() const;

  private:
    HWND frame_ = nullptr;
    ContainerSite* site_ = nullptr;
    IOleObject* object_ = nullptr;
    bool activated_ = false;
    // The surface the page paints into: one for the container's life, so that the page sees the
    // same device context at every paint, as it sees its window's own.
    HDC surface_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ surfaceBefore_ = nullptr;

    void releaseSurface();
};

}  // namespace cab::host
