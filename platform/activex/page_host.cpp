/*
 * Hosts a page's window, its painting and the COM children placed on it. A child is created, given
 * a site and its stored state, and wrapped in an extender that the caller receives; that extender
 * pointer is later the key by which events are connected and disconnected. Activation needs a
 * window, so children made before the window wait for createWindow, and later ones are activated
 * at once. Sizes arrive from the page in twips and go to Windows in pixels. Teardown runs in the
 * opposite direction: events, then children, then the window.
 */
#include "platform/activex/page_host.h"

#include <olectl.h>

#include <cmath>
#include <map>

#include "platform/activex/child_site.h"
#include "platform/activex/siting.h"
#include "platform/automation/failure.h"
#include "platform/com/com_dispatch.h"
#include "platform/com/dispatch_server.h"
#include "platform/com/guid_bridge.h"
#include "platform/com/wide.h"
#include "platform/os/class_registry.h"
#include "platform/os/screen_metrics.h"

namespace cab::activex {
namespace {

constexpr const wchar_t* PageWindowClass = L"CabinetPage";

// The bytes of a stored stream as the stream a control loads.
IStream* streamOf(std::span<const std::uint8_t> bytes) {
    // CreateStreamOnHGlobal needs a movable block, hence GMEM_MOVEABLE and the lock around the
    // copy.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!memory) return nullptr;
    std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
    GlobalUnlock(memory);
    IStream* stream = nullptr;
    // TRUE hands the block to the stream, which frees it at its last release. Only when the call
    // fails does the block still belong to this function.
    if (FAILED(CreateStreamOnHGlobal(memory, TRUE, &stream))) {
        GlobalFree(memory);
        return nullptr;
    }
    return stream;
}

// Width and height are rounded on their own, not as the difference of two rounded edges, so a
// child keeps its pixel size wherever it stands. At 15 twips per pixel, left 100 and width 100
// give 7 and 7, so right is 14, while rounding the edge at 200 twips would give 13.
RECT pixelRect(const fw::Rect& r) {
    const int left = pixelsX(r.left), top = pixelsY(r.top);
    return RECT{left, top, left + pixelsX(r.width), top + pixelsY(r.height)};
}

// The events a child raises: its default source, or, when it names none, the first source it has.
// A child that names its source but does not find it raises no events here: another of its points
// may well be no dispatch interface at all. The result is the point, or why there is none.
HRESULT eventsOf(IUnknown* object, IConnectionPoint*& point) {
    point = nullptr;
    IConnectionPointContainer* container = nullptr;
    if (const HRESULT hr =
            object->QueryInterface(::IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
        FAILED(hr))
        return hr;
    HRESULT found = CONNECT_E_NOCONNECTION;
    // Records that the child named a default source, whether or not the point was then found. The
    // enumeration below runs only while this is false.
    bool named = false;
    IProvideClassInfo2* info = nullptr;
    if (SUCCEEDED(object->QueryInterface(::IID_IProvideClassInfo2, reinterpret_cast<void**>(&info)))) {
        GUID source{};
        named = SUCCEEDED(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source));
        if (named) found = container->FindConnectionPoint(source, &point);
        info->Release();
    }
    if (!named) {
        IEnumConnectionPoints* points = nullptr;
        if (SUCCEEDED(container->EnumConnectionPoints(&points))) {
            ULONG got = 0;
            found = points->Next(1, &point, &got) == S_OK ? S_OK : CONNECT_E_NOCONNECTION;
            points->Release();
        }
    }
    // The point carries its own count, which passes to the caller, so it outlives the container
    // interface released here.
    container->Release();
    if (FAILED(found))
        point = nullptr;  // what a failed call left there is not counted for us
    else if (!point)
        found = CONNECT_E_NOCONNECTION;
    return found;
}

}  // namespace

int pixelsX(float twips) {
    return static_cast<int>(std::lround(twips / os::screenMetrics().twipsPerPixelX));
}

int pixelsY(float twips) {
    return static_cast<int>(std::lround(twips / os::screenMetrics().twipsPerPixelY));
}

// One hosted child and the counts held on it. The object, the site, the OLE interface and each
// connection point are counted here and must be released by hand, since the destructor of this
// struct does not do it.
struct PageHost::HostedChild {
    std::string name;
    IUnknown* object = nullptr;
    // Null when the child has no IOleObject; such a child is kept but never activated in place.
    IOleObject* ole = nullptr;
    ChildSite* site = nullptr;
    Extender* extender = nullptr;  // the page's children hold it
    bool active = false;
    // Connection points by the cookie their Advise gave, each holding the count that eventsOf
    // returned.
    std::map<std::uint32_t, IConnectionPoint*> connections;
};

PageHost::PageHost(fw::UserControl& page) : page_(page) {}

PageHost::~PageHost() {
    // Children are closed while the page's window, the parent they were activated in, still
    // exists.
    releaseChildren();
    destroyWindow();
}

HResult PageHost::createChild(const std::string& name, const Guid& clsid, const fw::Rect& rect,
                              std::span<const fw::StoredSetting> settings,
                              std::span<const std::uint8_t> stream, Ref<Dispatch>& object) {
    // The framework's own controls (its timer) are objects of this library.
    if (os::ClassRegistry::instance().hasOwnFactory(clsid))
        return fw::createOwnChild(name, clsid, rect, settings, stream, object);
    Ref<Dispatch> control;
    if (const HResult hr = os::createInstance(clsid, IID_IDispatch, control); hr.failed()) return hr;
    // Hosting needs the system's own interface beneath the wrapper, so an object that is not a
    // ComDispatch is refused.
    auto* system = dynamic_cast<com::ComDispatch*>(control.get());
    if (!system) return hr::NoInterface;

    auto child = std::make_unique<HostedChild>();
    child->name = name;
    if (FAILED(system->system()->QueryInterface(::IID_IUnknown, reinterpret_cast<void**>(&child->object))))
        return hr::NoInterface;
    child->site = new ChildSite(*this, name);
    child->site->setPosition(pixelRect(rect));
    // Every failure after the site exists must return through here: it undoes the counts taken so
    // far and passes the result on unchanged. The site is detached before its release because the
    // child may still hold a count on it.
    const auto give = [&](HResult hr) {
        if (hr.failed()) {
            if (child->ole) {
                child->ole->SetClientSite(nullptr);
                child->ole->Release();
            }
            child->site->detach();
            child->site->Release();
            child->object->Release();
        }
        return hr;
    };

    DWORD status = 0;
    if (SUCCEEDED(child->object->QueryInterface(::IID_IOleObject, reinterpret_cast<void**>(&child->ole)))) {
        (void)child->ole->GetMiscStatus(DVASPECT_CONTENT, &status);
        // A control with this flag wants its site before its state is loaded, so that it can ask
        // the container for ambient properties while loading. The others receive it after loading,
        // further down; the two tests are opposite, so the site is set once.
        if (status & OLEMISC_SETCLIENTSITEFIRST) (void)child->ole->SetClientSite(child->site);
    }
    // Its stored state: its own stream, a property bag, or the defaults.
    if (!stream.empty()) {
        // A stored stream takes precedence: the settings are not looked at, and a child that
        // cannot load a stream fails to be created.
        IPersistStreamInit* persist = nullptr;
        if (FAILED(
                child->object->QueryInterface(::IID_IPersistStreamInit, reinterpret_cast<void**>(&persist))))
            return give(hr::NoInterface);
        IStream* bytes = streamOf(stream);
        const HRESULT loaded = bytes ? persist->Load(bytes) : E_OUTOFMEMORY;
        if (bytes) bytes->Release();
        persist->Release();
        if (FAILED(loaded)) return give(HResult{static_cast<std::int32_t>(loaded)});
    } else {
        IPersistPropertyBag* persist = nullptr;
        IPersistStreamInit* fresh = nullptr;
        if (SUCCEEDED(child->object->QueryInterface(::IID_IPersistPropertyBag,
                                                    reinterpret_cast<void**>(&persist)))) {
            IPropertyBag* bag = propertyBagOf(settings);
            // Without settings the child starts from its defaults. Exactly one of InitNew and Load
            // is called, as the persistence contract demands.
            const HRESULT loaded = settings.empty() ? persist->InitNew() : persist->Load(bag, nullptr);
            bag->Release();
            persist->Release();
            if (FAILED(loaded)) return give(HResult{static_cast<std::int32_t>(loaded)});
        } else if (SUCCEEDED(child->object->QueryInterface(::IID_IPersistStreamInit,
                                                           reinterpret_cast<void**>(&fresh)))) {
            (void)fresh->InitNew();
            fresh->Release();
        }
    }
    ICabinetSiting* siting = nullptr;
    if (SUCCEEDED(child->object->QueryInterface(IID_CabinetSiting, reinterpret_cast<void**>(&siting)))) {
        (void)siting->Site(com::widen(name).c_str(), rect.left, rect.top, rect.width, rect.height);
        siting->Release();
    }
    if (child->ole && !(status & OLEMISC_SETCLIENTSITEFIRST)) (void)child->ole->SetClientSite(child->site);

    Ref<Extender> extender = makeRef<Extender>(control, child->object, rect);
    HostedChild* raw = child.get();
    // The site's position is updated even for an inactive child, because activateChild reads it
    // later. A child already active must be told directly through SetObjectRects, clipped to the
    // page's client area.
    extender->setMover([this, raw](const fw::Rect& r) {
        raw->site->setPosition(pixelRect(r));
        IOleInPlaceObject* inPlace = nullptr;
        if (raw->active && SUCCEEDED(raw->object->QueryInterface(::IID_IOleInPlaceObject,
                                                                 reinterpret_cast<void**>(&inPlace)))) {
            RECT clip{};
            GetClientRect(window_, &clip);
            (void)inPlace->SetObjectRects(&raw->site->position(), &clip);
            inPlace->Release();
        }
    });
    // Not counted here; it serves to recognise the child when advise and unadvise are given the
    // object returned below.
    child->extender = extender.get();
    object = Ref<Dispatch>(extender.get());
    // With no window yet, the child waits in the list and createWindow activates it.
    if (window_) activateChild(*child);
    children_.push_back(std::move(child));
    return hr::Ok;
}

HResult PageHost::advise(Dispatch* child, Ref<Dispatch> sink, std::uint32_t& cookie) {
    for (auto& c : children_) {
        if (c->extender != child) continue;
        IConnectionPoint* point = nullptr;
        if (const HRESULT found = eventsOf(c->object, point); FAILED(found))
            return HResult{static_cast<std::int32_t>(found)};
        // The sink must answer to the very interface the point calls, so the point is asked for
        // its identifier and the server is made with it.
        IID source{};
        (void)point->GetConnectionInterface(&source);
        IDispatch* served = new com::DispatchServer(std::move(sink), {source});
        DWORD given = 0;
        const HRESULT hr = point->Advise(served, &given);
        // Drops the creating count. After a successful Advise the point holds its own; after a
        // failure this release ends the server.
        served->Release();
        if (FAILED(hr)) {
            point->Release();
            return HResult{static_cast<std::int32_t>(hr)};
        }
        cookie = given;
        // The count on the point moves into the map, to be released by unadvise or
        // releaseChildren.
        c->connections[given] = point;
        return hr::Ok;
    }
    return hr::InvalidArg;
}

void PageHost::unadvise(Dispatch* child, std::uint32_t cookie) {
    for (auto& c : children_) {
        if (c->extender != child) continue;
        auto it = c->connections.find(cookie);
        // An unknown cookie, such as one already disconnected, is ignored.
        if (it == c->connections.end()) return;
        (void)it->second->Unadvise(cookie);
        it->second->Release();
        c->connections.erase(it);
    }
}

std::int32_t PageHost::windowHandle() const {
    // Window handles have only 32 significant bits, even in a 64-bit process, so the narrowing
    // loses nothing.
    return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(window_));
}

std::int32_t PageHost::deviceContext() const {
    // The page's window has a device context of its own: the same one every time, and the one a
    // paint of the window draws into. A paint into another surface gives that surface's.
    HDC dc = paintDc_ ? paintDc_ : (window_ ? GetDC(window_) : nullptr);
    return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(dc));
}

SIZE PageHost::pixelSize() const {
    return SIZE{pixelsX(page_.width()), pixelsY(page_.height())};
}

void PageHost::changed() {
    if (!window_) return;
    RECT now{};
    GetWindowRect(window_, &now);
    // GetWindowRect answers in screen coordinates, but a child window is placed in its parent's.
    // The rectangle is converted as two points, hence the 2.
    MapWindowPoints(nullptr, GetParent(window_), reinterpret_cast<POINT*>(&now), 2);
    const SIZE wanted = pixelSize();
    if (now.right - now.left != wanted.cx || now.bottom - now.top != wanted.cy) {
        RECT position{now.left, now.top, now.left + wanted.cx, now.top + wanted.cy};
        SetWindowPos(window_, nullptr, 0, 0, wanted.cx, wanted.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The container learns the size the page keeps.
        if (inPlaceSite_) (void)inPlaceSite_->OnPosRectChange(&position);
    }
    // Done even when the size is unchanged, so that a new colour or picture is also painted.
    InvalidateRect(window_, nullptr, TRUE);
}

HResult PageHost::createWindow(HWND parent, const RECT& position) {
    // A second call succeeds and leaves the existing window where it is.
    if (window_) return hr::Ok;
    HINSTANCE module = nullptr;
    // Finds the module that contains this code, which need not be the program's executable. The
    // count is left unchanged, so no FreeLibrary is owed.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&PageHost::procedure), &module);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_OWNDC | CS_DBLCLKS;
    wc.lpfnWndProc = &PageHost::procedure;
    wc.hInstance = module;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = PageWindowClass;
    RegisterClassExW(&wc);  // a second page finds the class there already
    window_ = CreateWindowExW(0, PageWindowClass, L"", WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                              position.left, position.top, position.right - position.left,
                              position.bottom - position.top, parent, nullptr, module, nullptr);
    if (!window_) return HResult{static_cast<std::int32_t>(HRESULT_FROM_WIN32(GetLastError()))};
    // Messages sent during CreateWindowExW come before this line and find no host; procedure must
    // therefore cope with a null one.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    for (auto& c : children_) activateChild(*c);
    return hr::Ok;
}

void PageHost::activateChild(HostedChild& child) {
    if (child.active || !child.ole) return;
    RECT position = child.site->position();
    // A failed verb leaves the child inactive, so a later createWindow tries it again.
    child.active =
        SUCCEEDED(child.ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, child.site, 0, window_, &position));
}

void PageHost::destroyWindow() {
    for (auto& c : children_) {
        // Active children are deactivated before their parent window goes. Clearing the flag lets
        // them be activated again in a new window.
        if (!c->active) continue;
        IOleInPlaceObject* inPlace = nullptr;
        if (SUCCEEDED(
                c->object->QueryInterface(::IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)))) {
            (void)inPlace->InPlaceDeactivate();
            inPlace->Release();
        }
        c->active = false;
    }
    if (window_) {
        // Cuts the link first, so messages sent during destruction no longer reach this host.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
        window_ = nullptr;
    }
    visible_ = false;
}

void PageHost::moveWindow(const RECT& position) {
    if (window_)
        SetWindowPos(window_, nullptr, position.left, position.top, position.right - position.left,
                     position.bottom - position.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

bool PageHost::setVisible(bool visible) {
    if (!window_) return false;
    ShowWindow(window_, visible ? SW_SHOWNA : SW_HIDE);
    // True only on the change from hidden to visible: two calls with true in a row give true, then
    // false.
    const bool appeared = visible && !visible_;
    visible_ = visible;
    return appeared;
}

void PageHost::paint(HDC dc, const RECT& bounds) {
    COLORREF colour = 0;
    // Turns a system colour index into a real RGB value; a colour that cannot be translated is
    // painted black.
    if (FAILED(OleTranslateColor(static_cast<OLE_COLOR>(page_.backColor()), nullptr, &colour))) colour = 0;
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &bounds, brush);
    DeleteObject(brush);
    // The picture as it is stored, at the top left, not stretched.
    if (auto* picture = dynamic_cast<com::ComDispatch*>(page_.picture().get())) {
        IPicture* p = nullptr;
        if (SUCCEEDED(picture->system()->QueryInterface(::IID_IPicture, reinterpret_cast<void**>(&p)))) {
            OLE_XSIZE_HIMETRIC w = 0;
            OLE_YSIZE_HIMETRIC h = 0;
            p->get_Width(&w);
            p->get_Height(&h);
            // HIMETRIC counts 2540 units to the inch, so a picture 5080 wide on a 96 dpi device
            // becomes 192 pixels.
            const int px = MulDiv(w, GetDeviceCaps(dc, LOGPIXELSX), 2540);
            const int py = MulDiv(h, GetDeviceCaps(dc, LOGPIXELSY), 2540);
            (void)p->Render(dc, bounds.left, bounds.top, px, py, 0, h, w, -h, nullptr);
            p->Release();
        }
    }
    // While the page's Paint handler runs, deviceContext returns this target, so the page draws on
    // the surface being painted even if it is not the window's.
    paintDc_ = dc;
    (void)page_.paint();
    paintDc_ = nullptr;
}

void PageHost::releaseChildren() {
    for (auto& c : children_) {
        // Events are disconnected first, so closing a child cannot raise one into the page.
        for (auto& [cookie, point] : c->connections) {
            (void)point->Unadvise(cookie);
            point->Release();
        }
        c->connections.clear();
        if (c->ole) {
            (void)c->ole->Close(OLECLOSE_NOSAVE);
            (void)c->ole->SetClientSite(nullptr);
            c->ole->Release();
        }
        // The child may still hold a count on the site, so the site must let go of this host
        // before the host can go away.
        c->site->detach();
        c->site->Release();
        c->object->Release();
    }
    children_.clear();
}

LRESULT CALLBACK PageHost::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* host = reinterpret_cast<PageHost*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        case WM_ERASEBKGND:
            return 1;  // painted whole in WM_PAINT
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // BeginPaint runs even without a host: it validates the update region, and otherwise
            // Windows would keep sending WM_PAINT.
            HDC dc = BeginPaint(window, &ps);
            if (host) {
                RECT all{};
                GetClientRect(window, &all);
                host->paint(dc, all);
            }
            EndPaint(window, &ps);
            return 0;
        }
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace cab::activex

namespace cab::fw {

// The host keeps a reference to the page, not a count, so the page must outlive it.
std::unique_ptr<ControlHost> UserControl::makeHost(UserControl& page) {
    return std::make_unique<activex::PageHost>(page);
}

}  // namespace cab::fw
