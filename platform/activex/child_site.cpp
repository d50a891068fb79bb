/*
 * Gives a hosted child control the container it expects, and gives the page something to call the
 * child through. ChildSite answers the child's questions about window, place and ambient
 * properties from the page's host, until detach cuts that link. Extender works in the other
 * direction: it forwards member calls to the control and steps in for the four placement members
 * when the control has none. SettingsBag hands stored settings to the child by name.
 */
#include "platform/activex/child_site.h"

#include <olectl.h>

#include <new>

#include "platform/activex/page_host.h"
#include "platform/automation/conversion.h"
#include "platform/automation/failure.h"
#include "platform/com/bstr.h"
#include "platform/com/dispatch_server.h"
#include "platform/com/variant_bridge.h"
#include "platform/framework/placement_ids.h"
#include "platform/text/letter_case.h"

namespace cab::activex {

// The count starts at one, so the creator owns the first reference. The host is kept as a plain
// pointer, so detach must be called before the host goes, as the child may hold this site longer.
ChildSite::ChildSite(PageHost& host, std::string name) : host_(&host), name_(std::move(name)) {}

HRESULT STDMETHODCALLTYPE ChildSite::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Several bases bring their own IUnknown, so the cast names one. IID_IUnknown has to give the
    // same pointer each time, because COM clients compare it to tell objects apart.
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

ULONG STDMETHODCALLTYPE ChildSite::Release() {
    // The count is kept in a local because refs_ is gone after the delete.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

HRESULT STDMETHODCALLTYPE ChildSite::GetContainer(IOleContainer** out) {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE ChildSite::GetWindow(HWND* window) {
    if (!window) return E_POINTER;
    *window = host_ ? host_->window() : nullptr;
    return *window ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE ChildSite::CanInPlaceActivate() {
    // S_FALSE is a success code too, so a caller has to compare with S_OK, as
    // PageControl::activate does.
    return host_ && host_->window() ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE ChildSite::GetWindowContext(IOleInPlaceFrame** frame,
                                                      IOleInPlaceUIWindow** document, LPRECT position,
                                                      LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
    // The outputs are cleared before the early return, so a failing call leaves no stale pointers.
    // They stay null on success as well: the child gets no frame or document object, just the
    // page's window as hwndFrame.
    if (frame) *frame = nullptr;
    if (document) *document = nullptr;
    if (!host_ || !host_->window()) return E_FAIL;
    if (position) *position = position_;
    // The clip is the page's whole client area, so the child may draw anywhere its own rectangle
    // reaches inside it.
    if (clip) GetClientRect(host_->window(), clip);
    if (info) {
        info->fMDIApp = FALSE;
        info->hwndFrame = host_->window();
        info->haccel = nullptr;
        info->cAccelEntries = 0;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ChildSite::OnPosRectChange(LPCRECT position) {
    if (!position) return E_POINTER;
    // The child's own rectangle replaces the one from setPosition, and GetWindowContext reports it
    // from then on.
    position_ = *position;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ChildSite::GetExtendedControl(IDispatch** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
}

// HIMETRIC and the page's own unit, the pixel of this screen.
HRESULT STDMETHODCALLTYPE ChildSite::TransformCoords(POINTL* himetric, POINTF* container, DWORD flags) {
    if (!himetric || !container) return E_POINTER;
    HDC screen = GetDC(nullptr);
    const int dpiX = GetDeviceCaps(screen, LOGPIXELSX), dpiY = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // An inch has 2540 HIMETRIC units, so at 96 dots per inch 2540 units become 96 pixels.
    if (flags & XFORMCOORDS_HIMETRICTOCONTAINER) {
        container->x = static_cast<float>(himetric->x) * static_cast<float>(dpiX) / 2540.0f;
        container->y = static_cast<float>(himetric->y) * static_cast<float>(dpiY) / 2540.0f;
    } else {
        // The cast cuts off the fraction, so the added half rounds: at 96 dots per inch two pixels
        // are 52.92 units and give 53.
        himetric->x = static_cast<LONG>(container->x * 2540.0f / static_cast<float>(dpiX) + 0.5f);
        himetric->y = static_cast<LONG>(container->y * 2540.0f / static_cast<float>(dpiY) + 0.5f);
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ChildSite::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ChildSite::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result,
                                            EXCEPINFO*, UINT*) {
    // Ambient properties can just be read. The test also takes a combined flag such as method with
    // property get.
    if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
    if (!result) return E_POINTER;
    VariantInit(result);
    switch (id) {
        case DISPID_AMBIENT_USERMODE:
            result->vt = VT_BOOL;
            result->boolVal = VARIANT_TRUE;  // the page runs; nobody designs it here
            return S_OK;
        case DISPID_AMBIENT_DISPLAYNAME:
            result->vt = VT_BSTR;
            // detach hands the string over to the caller, who frees it with the result.
            result->bstrVal = com::Bstr(name_).detach();
            return S_OK;
        case DISPID_AMBIENT_BACKCOLOR:
            result->vt = VT_I4;
            result->lVal = host_ ? host_->backColor() : 0;
            return S_OK;
        case DISPID_AMBIENT_LOCALEID:
            result->vt = VT_I4;
            result->lVal = 0x409;
            return S_OK;
        case DISPID_AMBIENT_UIDEAD:
        case DISPID_AMBIENT_SHOWGRABHANDLES:
        case DISPID_AMBIENT_SHOWHATCHING:
        case DISPID_AMBIENT_MESSAGEREFLECT:
        case DISPID_AMBIENT_SUPPORTSMNEMONICS:
            result->vt = VT_BOOL;
            result->boolVal = VARIANT_FALSE;
            return S_OK;
        default:
            return DISP_E_MEMBERNOTFOUND;
    }
}

// --- the extender

namespace {

bool isPlacement(DispId id) {
    return id == fw::LeftId || id == fw::TopId || id == fw::WidthId || id == fw::HeightId;
}

// Returns a reference so that one lookup serves reading and writing. Any id that is not left, top
// or width ends at the height, so callers test isPlacement first.
float& side(fw::Rect& r, DispId id) {
    if (id == fw::LeftId) return r.left;
    if (id == fw::TopId) return r.top;
    if (id == fw::WidthId) return r.width;
    return r.height;
}

}  // namespace

// The child is held twice, through its dispatch interface and through this counted IUnknown, which
// the destructor releases.
Extender::Extender(Ref<Dispatch> control, IUnknown* object, const fw::Rect& designRect)
    : control_(std::move(control)), object_(object), rect_(designRect) {
    object_->AddRef();
}

Extender::~Extender() {
    object_->Release();
}

HResult Extender::invoke(DispId id, InvokeKind kind, std::span<Variant> args, Variant* result,
                         ExcepInfo* excep) {
    // The control is asked first. Other members return its answer unchanged, and so does a
    // placement member that fails with anything but MemberNotFound.
    const HResult hr = control_->invoke(id, kind, args, result, excep);
    if (!isPlacement(id) || (hr.failed() && hr != hr::MemberNotFound)) return hr;
    // A control that places itself answers as it stands; for one that does not, the page's record does.
    if (hr == hr::MemberNotFound) {
        if (kind == InvokeKind::PropertyGet) {
            if (!args.empty()) return hr::BadParamCount;
            if (result) *result = Variant::r4(side(rect_, id));
            return hr::Ok;
        }
        if (kind != InvokeKind::PropertyPut || args.size() != 1) return hr;
        const Converted<float> value = toSingle(args[0]);
        // A value that does not convert returns here, before the record changes or the child
        // moves.
        if (!value.ok()) return value.error == err::Overflow ? hr::Overflow : hr::TypeMismatch;
        side(rect_, id) = value.value;
    } else if (kind == InvokeKind::PropertyPut && args.size() == 1) {
        // The control took the value itself; the record follows so that rect() agrees with it. A
        // value that is no number leaves the record as it was.
        if (const Converted<float> value = toSingle(args[0]); value.ok()) side(rect_, id) = value.value;
    }
    // Both paths of a put meet here, and the mover gets the whole rectangle even when one side
    // changed.
    if (kind == InvokeKind::PropertyPut && mover_) mover_(rect_);
    return hr::Ok;
}

HResult Extender::idOfName(std::string_view name, DispId& id) {
    // A control with its own Left or Width keeps its own id for it; the page's ids fill in just
    // for names it does not know.
    const HResult hr = control_->idOfName(name, id);
    if (hr.ok()) return hr;
    for (const auto& [n, placement] : {std::pair{"Left", fw::LeftId}, std::pair{"Top", fw::TopId},
                                       std::pair{"Width", fw::WidthId}, std::pair{"Height", fw::HeightId}}) {
        if (equalIgnoringAsciiCase(name, n)) {
            id = placement;
            return hr::Ok;
        }
    }
    return hr;
}

// --- the stored settings of a child as a property bag

namespace {

// Copies the settings, so the bag may outlive the span it was made from. Reference counted from
// one, and the private destructor leaves Release as the way to delete it.
class SettingsBag final : public IPropertyBag {
  public:
    explicit SettingsBag(std::span<const fw::StoredSetting> settings)
        : settings_(settings.begin(), settings.end()) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid != ::IID_IUnknown && iid != ::IID_IPropertyBag) return E_NOINTERFACE;
        AddRef();
        *out = static_cast<IPropertyBag*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE Read(LPCOLESTR name, VARIANT* value, IErrorLog*) override {
        if (!name || !value) return E_POINTER;
        const std::string wanted = com::narrow(name);
        for (const fw::StoredSetting& s : settings_) {
            if (!equalIgnoringAsciiCase(s.name, wanted)) continue;
            // The caller passes the wanted type in value->vt, so it is read before value is
            // overwritten; VT_EMPTY accepts the stored type.
            const VARTYPE asked = value->vt;
            VARIANT stored;
            if (const HResult hr = com::toSystem(s.value, stored); hr.failed()) return hr.code;
            HRESULT hr = S_OK;
            // If a VT_BOOL is asked for and a VT_BSTR is stored, a converted copy goes out and the
            // stored string is freed here. Without conversion the stored variant moves to the
            // caller and must not be cleared.
            if (asked != VT_EMPTY && asked != stored.vt) {
                hr = VariantChangeType(value, &stored, 0, asked);
                VariantClear(&stored);
            } else {
                *value = stored;
            }
            return hr;
        }
        // No setting has this name; value is left untouched.
        return E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE Write(LPCOLESTR, VARIANT*) override { return E_NOTIMPL; }

  private:
    ~SettingsBag() = default;
    std::atomic<ULONG> refs_{1};
    std::vector<fw::StoredSetting> settings_;
};

}  // namespace

// The caller owns the first reference and must release it after the load.
IPropertyBag* propertyBagOf(std::span<const fw::StoredSetting> settings) {
    return new SettingsBag(settings);
}

}  // namespace cab::activex
