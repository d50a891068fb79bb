/*
 * Hosts one OLE control at a time in a frame window of its own. The constructor builds the frame
 * and the site, create makes the control and gives it the site, and show, resize and paint then
 * drive it through its OLE interfaces, failing while there is no control. close undoes create but
 * keeps frame, site and surface, so another control can follow.
 */
#include "host/windows/page_container.h"

#include <cmath>

#include "host/windows/container_site.h"
#include "platform/com/com_dispatch.h"
#include "platform/com/wide.h"
#include "platform/os/class_registry.h"

namespace cab::host {
namespace {

constexpr const wchar_t* FrameClass = L"CabinetStationFrame";
// An inch is 1440 twips or 2540 HIMETRIC units (hundredths of a millimetre), about 1.764 units per
// twip.
constexpr float HimetricPerTwip = 2540.0f / 1440.0f;

LRESULT CALLBACK frameProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

PageContainer::PageContainer() {
    HINSTANCE module = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &frameProcedure;
    wc.hInstance = module;
    wc.lpszClassName = FrameClass;
    // For a second container in the process this fails because the class exists already; the
    // result is ignored and the window is made from the first registration.
    RegisterClassExW(&wc);
    frame_ = CreateWindowExW(0, FrameClass, L"Cabinet station", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                             1400, 1150, nullptr, nullptr, module, nullptr);
    // Shown without activation, so that the frame does not take the focus from the window in use.
    if (frame_) ShowWindow(frame_, SW_SHOWNOACTIVATE);
    site_ = new ContainerSite(frame_);
}

// The control goes first, while its parent window and site still exist. Release drops only the
// container's own reference to the site.
PageContainer::~PageContainer() {
    close();
    releaseSurface();
    site_->Release();
    if (frame_) DestroyWindow(frame_);
}

HResult PageContainer::create(const Guid& clsid) {
    if (object_) return hr::Fail;
    Ref<Dispatch> created;
    if (const HResult hr = os::createInstance(clsid, IID_IDispatch, created); hr.failed()) return hr;
    // Only the wrapper around a system COM object can give the raw pointer that IOleObject is
    // asked from.
    auto* system = dynamic_cast<com::ComDispatch*>(created.get());
    if (!system) return hr::NoInterface;
    // The reference gained here is the one object_ owns until close; created drops its own on
    // return.
    if (FAILED(system->system()->QueryInterface(::IID_IOleObject, reinterpret_cast<void**>(&object_))))
        return hr::NoInterface;
    DWORD status = 0;
    (void)object_->GetMiscStatus(DVASPECT_CONTENT, &status);
    // A control with this flag wants its site before InitNew, so that it can read the ambient
    // properties while it initialises. Others get it afterwards. If GetMiscStatus fails, status
    // stays 0 and the later order applies.
    if (status & OLEMISC_SETCLIENTSITEFIRST) (void)object_->SetClientSite(site_);
    IPersistStreamInit* persist = nullptr;
    if (SUCCEEDED(object_->QueryInterface(::IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)))) {
        (void)persist->InitNew();
        persist->Release();
    }
    if (!(status & OLEMISC_SETCLIENTSITEFIRST)) (void)object_->SetClientSite(site_);
    return hr::Ok;
}

HResult PageContainer::show() {
    if (!object_) return hr::Fail;
    RECT place{0, 0, 100, 100};
    if (activated_) (void)object_->DoVerb(OLEIVERB_HIDE, nullptr, site_, 0, frame_, &place);
    const HRESULT hr = object_->DoVerb(activated_ ? OLEIVERB_SHOW : OLEIVERB_INPLACEACTIVATE, nullptr, site_,
                                       0, frame_, activated_ ? nullptr : &place);
    // Once set, it stays set until close, even if a later show fails.
    activated_ = activated_ || SUCCEEDED(hr);
    return HResult{static_cast<std::int32_t>(hr)};
}

HResult PageContainer::resize(float widthTwips, float heightTwips) {
    if (!object_) return hr::Fail;
    // Rounded, not cut: 1000 twips are 1763.9 units and become 1764.
    SIZEL size{std::lround(widthTwips * HimetricPerTwip), std::lround(heightTwips * HimetricPerTwip)};
    return HResult{static_cast<std::int32_t>(object_->SetExtent(DVASPECT_CONTENT, &size))};
}

HResult PageContainer::paint() {
    if (!object_) return hr::Fail;
    IViewObject2* view = nullptr;
    if (FAILED(object_->QueryInterface(::IID_IViewObject2, reinterpret_cast<void**>(&view))))
        return hr::NoInterface;
    if (!surface_) {
        HDC screen = GetDC(nullptr);
        surface_ = CreateCompatibleDC(screen);
        // Made from the screen's context: a new memory context holds a monochrome bitmap, and one
        // compatible with it would be monochrome too.
        bitmap_ = CreateCompatibleBitmap(screen, 1280, 1024);
        surfaceBefore_ = SelectObject(surface_, bitmap_);
        ReleaseDC(nullptr, screen);
    }
    RECTL bounds{0, 0, 1280, 1024};
    const HRESULT hr =
        view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, surface_, &bounds, nullptr, nullptr, 0);
    view->Release();
    return HResult{static_cast<std::int32_t>(hr)};
}

void PageContainer::releaseSurface() {
    if (!surface_) return;
    // A bitmap cannot be deleted while it is selected, so the original one goes back in first.
    SelectObject(surface_, surfaceBefore_);
    DeleteObject(bitmap_);
    DeleteDC(surface_);
    surface_ = nullptr;
    bitmap_ = nullptr;
}

void PageContainer::close() {
    if (!object_) return;
    (void)object_->Close(OLECLOSE_NOSAVE);
    (void)object_->SetClientSite(nullptr);
    // object_ is cleared before the release, so that a call arriving during the control's teardown
    // finds no page here.
    IOleObject* object = object_;
    object_ = nullptr;
    activated_ = false;
    object->Release();
}

HWND PageContainer::pageWindow() const {
    if (!object_) return nullptr;
    IOleInPlaceObject* inPlace = nullptr;
    HWND window = nullptr;
    if (SUCCEEDED(object_->QueryInterface(::IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)))) {
        (void)inPlace->GetWindow(&window);
        inPlace->Release();
    }
    return window;
}

HWND PageContainer::childWindow(const std::string& name) const {
    HWND page = pageWindow();
    // Looks at direct children of the page only.
    return page ? FindWindowExW(page, nullptr, L"CabinetChildControl", com::widen(name).c_str()) : nullptr;
}

RECT PageContainer::requestedPlace() const {
    return site_->requested;
}

ULONG PageContainer::siteReferences() const {
    // Leaves out the container's own reference: a count of 3 means 2 held elsewhere.
    return site_->references() - 1;
}

}  // namespace cab::host
