#include "host/windows/page_container.h"

#include <olectl.h>

#include <atomic>
#include <cmath>

#include "platform/com/com_dispatch.h"
#include "platform/com/wide.h"
#include "platform/os/class_registry.h"

namespace cab::host {
namespace {

constexpr const wchar_t* FrameClass = L"CabinetStationFrame";
constexpr float HimetricPerTwip = 2540.0f / 1440.0f;

LRESULT CALLBACK frameProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

// The container's side of the page: its client, in-place and control site, and the ambient
// properties of a running station (UserMode true).
class ContainerSite final : public IOleClientSite,
                            public IOleInPlaceSite,
                            public IOleControlSite,
                            public IDispatch {
  public:
    explicit ContainerSite(HWND frame) : frame_(frame) {}

    RECT requested{};

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid == ::IID_IUnknown || iid == ::IID_IOleClientSite)
            *out = static_cast<IOleClientSite*>(this);
        else if (iid == ::IID_IOleWindow || iid == ::IID_IOleInPlaceSite)
            *out = static_cast<IOleInPlaceSite*>(this);
        else if (iid == ::IID_IOleControlSite)
            *out = static_cast<IOleControlSite*>(this);
        else if (iid == ::IID_IDispatch)
            *out = static_cast<IDispatch*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    [[nodiscard]] ULONG references() const { return refs_; }

    // IOleClientSite
    HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** out) override {
        if (out) *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleInPlaceSite
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
        if (!window) return E_POINTER;
        *window = frame_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                               LPRECT position, LPRECT clip,
                                               LPOLEINPLACEFRAMEINFO info) override {
        if (frame) *frame = nullptr;
        if (document) *document = nullptr;
        // A place smaller than the page: the page keeps its own size.
        if (position) *position = RECT{0, 0, 100, 100};
        if (clip) GetClientRect(frame_, clip);
        if (info) {
            info->fMDIApp = FALSE;
            info->hwndFrame = frame_;
            info->haccel = nullptr;
            info->cAccelEntries = 0;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT position) override {
        if (!position) return E_POINTER;
        requested = *position;
        return S_OK;
    }

    // IOleControlSite
    HRESULT STDMETHODCALLTYPE OnControlInfoChanged() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LockInPlaceActive(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetExtendedControl(IDispatch** out) override {
        if (out) *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE TransformCoords(POINTL*, POINTF*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*, DWORD) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE OnFocus(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ShowPropertyFrame() override { return E_NOTIMPL; }

    // IDispatch: the ambient properties of a station at work.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result,
                                     EXCEPINFO*, UINT*) override {
        if (!(flags & DISPATCH_PROPERTYGET) || !result) return DISP_E_MEMBERNOTFOUND;
        VariantInit(result);
        if (id == DISPID_AMBIENT_USERMODE) {
            result->vt = VT_BOOL;
            result->boolVal = VARIANT_TRUE;
            return S_OK;
        }
        if (id == DISPID_AMBIENT_LOCALEID) {
            result->vt = VT_I4;
            result->lVal = 0x409;
            return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    }

  private:
    ~ContainerSite() = default;
    std::atomic<ULONG> refs_{1};
    HWND frame_;
};

PageContainer::PageContainer() {
    HINSTANCE module = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &frameProcedure;
    wc.hInstance = module;
    wc.lpszClassName = FrameClass;
    RegisterClassExW(&wc);
    frame_ = CreateWindowExW(0, FrameClass, L"Cabinet station", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                             1400, 1150, nullptr, nullptr, module, nullptr);
    if (frame_) ShowWindow(frame_, SW_SHOWNOACTIVATE);
    site_ = new ContainerSite(frame_);
}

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
    auto* system = dynamic_cast<com::ComDispatch*>(created.get());
    if (!system) return hr::NoInterface;
    if (FAILED(system->system()->QueryInterface(::IID_IOleObject, reinterpret_cast<void**>(&object_))))
        return hr::NoInterface;
    DWORD status = 0;
    (void)object_->GetMiscStatus(DVASPECT_CONTENT, &status);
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
    activated_ = activated_ || SUCCEEDED(hr);
    return HResult{static_cast<std::int32_t>(hr)};
}

HResult PageContainer::resize(float widthTwips, float heightTwips) {
    if (!object_) return hr::Fail;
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
    return page ? FindWindowExW(page, nullptr, L"CabinetChildControl", com::widen(name).c_str()) : nullptr;
}

RECT PageContainer::requestedPlace() const {
    return site_->requested;
}

ULONG PageContainer::siteReferences() const {
    return site_->references() - 1;
}

}  // namespace cab::host
