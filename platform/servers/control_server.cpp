/*
 * Wraps one of the platform's own Dispatch controls in a COM object that an OLE container can
 * site, load, activate in place, draw and listen to. Saved state and bag settings come in first,
 * then the control learns its name and rectangle, either through Site or at first activation.
 * Activation creates a child window whose messages are painted and clicked through to the control,
 * and deactivation takes it down again. Late-bound calls go to a DispatchServer over the same
 * control, while event sinks reach it through a separate connection point that may outlive the
 * wrapper.
 */
#include "platform/servers/control_server.h"

#include <ocidl.h>
#include <olectl.h>
#include <oleidl.h>

#include <atomic>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/activex/siting.h"
#include "platform/automation/probe.h"
#include "platform/com/bstr.h"
#include "platform/com/connection_point.h"
#include "platform/com/dispatch_server.h"
#include "platform/com/server_objects.h"
#include "platform/com/variant_bridge.h"
#include "platform/controls/footer.h"
#include "platform/controls/hosted_control.h"
#include "platform/framework/events.h"
#include "platform/framework/site.h"

namespace cab::servers {
namespace {

// One window class serves the windows of all controls here; the object behind a window is found
// through its user data, not its class.
constexpr const wchar_t* ChildWindowClass = L"CabinetChildControl";
// Asks the container to set the client site before it loads state, and to keep the control active
// in place whenever it is visible, without a separate activation by the user.
constexpr DWORD MiscStatus = OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_INSIDEOUT |
                             OLEMISC_CANTLINKINSIDE | OLEMISC_RECOMPOSEONRESIZE;
// The settings of a property bag that our controls keep.
constexpr const wchar_t* BagSettings[] = {L"_extentx", L"_extenty"};

// Runs a body that may throw and turns the exception into an HRESULT, because a C++ exception must
// not cross a COM method or a window procedure. Memory failure keeps its own code; anything else
// becomes E_UNEXPECTED.
template <class Call>
HRESULT guarded(Call call) {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// EventPoint needs the name for its back pointer; those of its methods that use the owner are
// defined after ControlServer is complete.
class ControlServer;

// The control's one outgoing interface: a sink advised here is advised to our control's events.
class EventPoint final : public IConnectionPoint {
  public:
    EventPoint(ControlServer& owner, const GUID& events) : owner_(&owner), events_(events) {}
    // Called by the owner's destructor. A client may still hold the point then, and from here on
    // its calls that need the owner answer E_UNEXPECTED instead of reaching a destroyed object.
    void detach() { owner_ = nullptr; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid != ::IID_IUnknown && iid != ::IID_IConnectionPoint) return E_NOINTERFACE;
        AddRef();
        *out = static_cast<IConnectionPoint*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        // The destructor is private, so the count is the one way to end the object.
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override {
        if (!iid) return E_POINTER;
        *iid = events_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** out) override;
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** out) override {
        if (out) *out = nullptr;
        return E_NOTIMPL;
    }

  private:
    ~EventPoint() = default;
    // Starts at 1, the reference that ControlServer holds in point_ and gives back in its
    // destructor.
    std::atomic<ULONG> refs_{1};
    // Not counted: the owner already holds the point, and a counted pointer back would keep both
    // alive for good.
    ControlServer* owner_;
    GUID events_;
};

// One reference count covers all the interfaces, so a pointer to any of them keeps the control,
// its window and its sites alive. The object starts with one reference, which belongs to whoever
// called serveControl.
class ControlServer final : public IOleObject,
                            public IOleInPlaceObject,
                            public IOleControl,
                            public IViewObject2,
                            public IPersistStreamInit,
                            public IPersistPropertyBag,
                            public IConnectionPointContainer,
                            public IProvideClassInfo2,
                            public ICabinetSiting,
                            public IDispatch {
  public:
    ControlServer(Ref<Dispatch> control, const GUID& clsid, const GUID& events)
        : control_(std::move(control)),
          clsid_(clsid),
          events_(events),
          late_(new com::DispatchServer(Ref<Dispatch>(control_.get()))) {
        point_ = new EventPoint(*this, events_);
    }

    // Null when the control raises no events; Advise and Unadvise turn that into a connection
    // error.
    [[nodiscard]] fw::EventSource* source() const {
        return static_cast<fw::EventSource*>(control_->queryInterface(fw::IID_EventSource));
    }

    // --- IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // IUnknown is reached through several bases, so one of them is picked and kept to. COM
        // compares IUnknown pointers to tell whether two interfaces belong to one object, and
        // serveControl returns this same base.
        if (iid == ::IID_IUnknown || iid == ::IID_IOleObject)
            *out = static_cast<IOleObject*>(this);
        else if (iid == ::IID_IOleWindow || iid == ::IID_IOleInPlaceObject)
            *out = static_cast<IOleInPlaceObject*>(this);
        else if (iid == ::IID_IOleControl)
            *out = static_cast<IOleControl*>(this);
        else if (iid == ::IID_IViewObject || iid == ::IID_IViewObject2)
            *out = static_cast<IViewObject2*>(this);
        else if (iid == ::IID_IPersist || iid == ::IID_IPersistStreamInit)
            *out = static_cast<IPersistStreamInit*>(this);
        else if (iid == ::IID_IPersistPropertyBag)
            *out = static_cast<IPersistPropertyBag*>(this);
        else if (iid == ::IID_IConnectionPointContainer)
            *out = static_cast<IConnectionPointContainer*>(this);
        else if (iid == ::IID_IProvideClassInfo || iid == ::IID_IProvideClassInfo2)
            *out = static_cast<IProvideClassInfo2*>(this);
        else if (iid == ::IID_CabinetSiting)
            *out = static_cast<ICabinetSiting*>(this);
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

    // --- IDispatch: our control's own members.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        return late_->GetTypeInfoCount(count);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** out) override {
        return late_->GetTypeInfo(index, locale, out);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override {
        return late_->GetIDsOfNames(iid, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* excep, UINT* badArgument) override {
        const HRESULT hr = late_->Invoke(id, iid, locale, flags, params, result, excep, badArgument);
        // A property set or a method call may change what paint shows, such as a key's colour, so
        // the window is redrawn after every call, whatever its result.
        if (window_) InvalidateRect(window_, nullptr, FALSE);
        return hr;
    }

    // --- ICabinetSiting: the name and the place the page's design gives it.
    HRESULT STDMETHODCALLTYPE Site(LPCOLESTR name, float left, float top, float width,
                                   float height) override {
        return guarded([&] {
            // Marks the control as sited before the first activation, so that activate does not
            // replace the given name and place with the ambient name and an empty rectangle.
            // Settings from a property bag are handed over in siteOurs, so the bag has to be
            // loaded before this call to have an effect.
            sited_ = true;
            name_ = name ? com::narrow(name) : std::string();
            siteOurs(name_, fw::Rect{left, top, width, height});
            return S_OK;
        });
    }

    // --- IOleObject
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override {
        // The new site is counted before the old one is released, so setting the same site again
        // cannot drop its last reference in between.
        if (site) site->AddRef();
        if (clientSite_) clientSite_->Release();
        clientSite_ = site;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override {
        if (!site) return E_POINTER;
        *site = clientSite_;
        // With no site set the caller gets S_OK and a null pointer.
        if (clientSite_) clientSite_->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close(DWORD) override {
        // The save option is ignored, as the control reports itself as unchanged and does not
        // save.
        deactivate();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG, IOleClientSite* active, LONG, HWND parent,
                                     LPCRECT position) override {
        return guarded([&] {
            switch (verb) {
                case OLEIVERB_PRIMARY:
                case OLEIVERB_SHOW:
                case OLEIVERB_INPLACEACTIVATE:
                case OLEIVERB_UIACTIVATE:
                    // A container may pass the active site with the verb; without one, the site
                    // from SetClientSite is used. The four verbs do the same, since the control
                    // has no separate state for an active user interface.
                    return activate(active ? active : clientSite_, parent, position);
                case OLEIVERB_HIDE:
                    // Hides the window but keeps it and the in-place site; a later show verb finds
                    // window_ set and just shows it again.
                    if (window_) ShowWindow(window_, SW_HIDE);
                    return S_OK;
                default:
                    return OLEOBJ_S_INVALIDVERB;
            }
        });
    }
    // OLE_S_USEREG sends the caller to the registry for the verbs.
    HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB**) override { return OLE_S_USEREG; }
    HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* clsid) override {
        if (!clsid) return E_POINTER;
        *clsid = clsid_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR*) override { return OLE_S_USEREG; }
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD aspect, SIZEL* size) override {
        if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
        if (!size) return E_POINTER;
        // Kept just to be returned by GetExtent. It does not size the window, whose place comes
        // from the rectangles given to DoVerb and SetObjectRects.
        extent_ = *size;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, SIZEL* size) override {
        if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
        if (!size) return E_POINTER;
        *size = extent_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Advise(IAdviseSink*, DWORD* cookie) override {
        if (cookie) *cookie = 0;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA** out) override {
        if (out) *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD* status) override {
        if (!status) return E_POINTER;
        *status = MiscStatus;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    // --- IOleWindow, IOleInPlaceObject
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
        if (!window) return E_POINTER;
        *window = window_;
        // There is a window only between activation and deactivation; at other times the caller
        // gets null and E_FAIL.
        return window_ ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override {
        deactivate();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UIDeactivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT position, LPCRECT) override {
        if (!position) return E_POINTER;
        // The rectangle holds edges, so {10, 20, 110, 70} becomes a window of 100 by 50 at 10, 20.
        // Before activation it is not remembered: the rectangle passed with the verb counts. The
        // clipping rectangle is ignored.
        if (window_)
            SetWindowPos(window_, nullptr, position->left, position->top, position->right - position->left,
                         position->bottom - position->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }

    // --- IOleControl
    HRESULT STDMETHODCALLTYPE GetControlInfo(CONTROLINFO* info) override {
        if (!info) return E_POINTER;
        // An empty accelerator table: the control takes no mnemonics, which agrees with
        // OnMnemonic.
        info->cb = sizeof *info;
        info->hAccel = nullptr;
        info->cAccel = 0;
        info->dwFlags = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnMnemonic(MSG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnAmbientPropertyChange(DISPID) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE FreezeEvents(BOOL) override { return S_OK; }

    // --- IViewObject2
    HRESULT STDMETHODCALLTYPE Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc, LPCRECTL bounds,
                                   LPCRECTL, BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) override {
        if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
        if (!dc || !bounds) return E_INVALIDARG;
        return guarded([&] {
            // Paints straight into the caller's device context, so a container can show the
            // control without activating it. The other arguments, such as the target device, have
            // no influence.
            paint(dc, RECT{bounds->left, bounds->top, bounds->right, bounds->bottom});
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC,
                                          LOGPALETTE** set) override {
        if (set) *set = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unfreeze(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetAdvise(DWORD, DWORD, IAdviseSink*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetAdvise(DWORD*, DWORD*, IAdviseSink**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL size) override {
        return GetExtent(aspect, size);
    }

    // --- IPersistStreamInit: the control's own stream, as our control reads it.
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override { return GetUserClassID(clsid); }
    // S_FALSE means unchanged, so a container that asks first has no reason to call Save, which is
    // not implemented.
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE Load(LPSTREAM stream) override {
        if (!stream) return E_POINTER;
        return guarded([&] {
            std::vector<std::uint8_t> bytes;
            std::uint8_t chunk[512];
            for (;;) {
                ULONG read = 0;
                const HRESULT hr = stream->Read(chunk, sizeof chunk, &read);
                if (FAILED(hr)) return hr;
                bytes.insert(bytes.end(), chunk, chunk + read);
                // A short read marks the end of the stream. A stream of exactly 512 bytes fills
                // the first chunk and takes a second read, which returns 0 bytes, to end the loop.
                if (read < sizeof chunk) break;
                // Bounds the memory a bad stream can take. After 2048 full chunks the size is
                // 1048576 and still passes; another full chunk exceeds it and the load fails.
                if (bytes.size() > (1u << 20)) return E_INVALIDARG;  // no control of ours keeps that much
            }
            auto* streamed =
                static_cast<fw::StreamedControl*>(control_->queryInterface(fw::IID_StreamedControl));
            // A control that reads no stream accepts an empty one, but refuses data it would
            // otherwise lose silently.
            if (!streamed) return bytes.empty() ? S_OK : E_NOINTERFACE;
            return static_cast<HRESULT>(streamed->loadStream(bytes).code);
        });
    }
    HRESULT STDMETHODCALLTYPE Save(LPSTREAM, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InitNew() override { return S_OK; }

    // --- IPersistPropertyBag: the settings our controls keep in one.
    HRESULT STDMETHODCALLTYPE Load(IPropertyBag* bag, IErrorLog*) override {
        if (!bag) return E_POINTER;
        return guarded([&] {
            for (const wchar_t* name : BagSettings) {
                VARIANT v;
                // An empty VARIANT leaves the type of the value to the bag.
                VariantInit(&v);
                // A setting the bag does not have is skipped, and so is one whose value has no
                // counterpart in our Variant, so the load still succeeds.
                if (FAILED(bag->Read(name, &v, nullptr))) continue;
                Variant ours;
                if (com::fromSystem(v, ours).ok()) settings_.push_back({com::narrow(name), std::move(ours)});
                VariantClear(&v);
            }
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE Save(IPropertyBag*, BOOL, BOOL) override { return E_NOTIMPL; }

    // --- IConnectionPointContainer, IProvideClassInfo2
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** out) override;
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Comes before the check of the interface, so an armed failure shows whichever interface
        // was asked for.
        if (const auto injected = injectedFailure("FindConnectionPoint")) return *injected;
        if (iid != events_) return CONNECT_E_NOCONNECTION;
        point_->AddRef();
        *out = point_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** out) override {
        if (out) *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetGUID(DWORD kind, GUID* guid) override {
        if (!guid) return E_POINTER;
        // The one kind known here is the default event interface. It lets a host find what to ask
        // FindConnectionPoint for, although GetClassInfo offers no type information.
        if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
        *guid = events_;
        return S_OK;
    }

  private:
    ~ControlServer() {
        // The window and the in-place site go first, while the members they use still exist. Then
        // the point is detached before its reference is given back, because a client may keep it
        // longer than this object lives.
        deactivate();
        point_->detach();
        point_->Release();
        if (clientSite_) clientSite_->Release();
        late_->Release();
    }

    // A failure armed for this control's `member` ("Header.Advise"), by its name on the page.
    [[nodiscard]] std::optional<HRESULT> injectedFailure(std::string_view member) const {
        Probe& probe = Probe::instance();
        // Ends early in the usual case, when no failures are armed. The lookup uses name_, which
        // is empty until the control has been sited, so a failure armed under a page name matches
        // from then on.
        if (!probe.armed()) return std::nullopt;
        const auto number = probe.injectedFailure(name_, member);
        if (!number) return std::nullopt;
        return static_cast<HRESULT>(injectedResult(*number).code);
    }

    // Our control learns its name and place once, from the page's design or else from its site.
    void siteOurs(const std::string& name, const fw::Rect& rect) {
        // Siting is optional: a control without this interface goes on without name, place and
        // settings.
        if (auto* sited = static_cast<fw::SitedControl*>(control_->queryInterface(fw::IID_SitedControl)))
            sited->site(name, rect, settings_);
    }

    // Asks the container for the name it gives this control, through the ambient display name
    // property. Without a site, without IDispatch on it, or with an answer that is no string, the
    // result is empty and the control goes unnamed.
    std::string ambientName() const {
        IDispatch* ambient = nullptr;
        std::string name;
        if (clientSite_ &&
            SUCCEEDED(clientSite_->QueryInterface(::IID_IDispatch, reinterpret_cast<void**>(&ambient)))) {
            DISPPARAMS none{};
            VARIANT v;
            VariantInit(&v);
            if (SUCCEEDED(ambient->Invoke(DISPID_AMBIENT_DISPLAYNAME, ::IID_NULL, 0, DISPATCH_PROPERTYGET,
                                          &none, &v, nullptr, nullptr)) &&
                v.vt == VT_BSTR)
                name = com::Bstr::text(v.bstrVal);
            // Frees the string the container returned; the name has been copied into `name` by
            // then.
            VariantClear(&v);
            ambient->Release();
        }
        return name;
    }

    // Brings the control into place: site it if that has not happened, get the in-place site's
    // consent, then create the window inside the parent. inPlaceSite_ keeps the reference from
    // QueryInterface until deactivate gives it back.
    HRESULT activate(IOleClientSite* site, HWND parent, LPCRECT position) {
        // Happens at most once in an object's life, since deactivate leaves sited_ set; a second
        // activation keeps the name and place.
        if (!sited_) {
            sited_ = true;
            name_ = ambientName();
            siteOurs(name_, fw::Rect{});
        }
        // Already active: the window is shown again without taking the focus, and the new position
        // is ignored.
        if (window_) {
            ShowWindow(window_, SW_SHOWNA);
            return S_OK;
        }
        if (!site) return E_UNEXPECTED;
        if (FAILED(site->QueryInterface(::IID_IOleInPlaceSite, reinterpret_cast<void**>(&inPlaceSite_))))
            return E_NOINTERFACE;
        // Compared with S_OK rather than tested with FAILED, because a site refuses with S_FALSE,
        // which is a success code.
        if (inPlaceSite_->CanInPlaceActivate() != S_OK) {
            inPlaceSite_->Release();
            inPlaceSite_ = nullptr;
            return E_FAIL;
        }
        (void)inPlaceSite_->OnInPlaceActivate();
        HWND into = parent;
        // A container may leave out the parent window; the in-place site then names it.
        if (!into) (void)inPlaceSite_->GetWindow(&into);
        const RECT where = position ? *position : RECT{0, 0, 0, 0};
        HINSTANCE module = nullptr;
        // The window class must belong to the module that holds the procedure, which may be a
        // library rather than the program. The handle is found from the procedure's address, and
        // its count stays unchanged, so there is nothing to free.
        GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&ControlServer::procedure), &module);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = &ControlServer::procedure;
        wc.hInstance = module;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = ChildWindowClass;
        // The result is ignored on purpose: for a second control the class is already registered
        // and the call fails, yet the window can be created from the existing class.
        RegisterClassExW(&wc);
        window_ = CreateWindowExW(0, ChildWindowClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                                  where.left, where.top, where.right - where.left, where.bottom - where.top,
                                  into, nullptr, module, nullptr);
        if (!window_) return HRESULT_FROM_WIN32(GetLastError());
        // Set after creation, so messages sent while the window is being created find no object;
        // the procedure copes with null.
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        // Its window is found by its name, as a tool that automates a station finds it.
        SetWindowTextW(window_, com::widen(name_).c_str());
        return S_OK;
    }

    // Undoes activate and may be called repeatedly: Close, InPlaceDeactivate and the destructor
    // all come here, and with nothing active it does nothing.
    void deactivate() {
        if (window_) {
            // Cut before DestroyWindow, whose messages would otherwise still reach this object.
            SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
            DestroyWindow(window_);
            window_ = nullptr;
        }
        if (inPlaceSite_) {
            (void)inPlaceSite_->OnInPlaceDeactivate();
            inPlaceSite_->Release();
            inPlaceSite_ = nullptr;
        }
    }

    // A plain view: the footer's keys in their colours, the other controls as a grey area.
    void paint(HDC dc, const RECT& area) {
        HBRUSH ground = CreateSolidBrush(RGB(0xE0, 0xE0, 0xE0));
        FillRect(dc, &area, ground);
        DeleteObject(ground);
        auto* footer = dynamic_cast<ctl::Footer*>(control_.get());
        // The footer is recognised by its C++ class, so this works for a control living in the
        // same process and module.
        if (!footer) return;
        const int width = area.right - area.left;
        for (int k = 1; k <= ctl::Footer::KeyCount; ++k) {
            // Multiplying before dividing spreads the rounding over the keys instead of leaving a
            // strip at the right. With 8 keys on 800 pixels, key 2 runs from 801 / 8 rounded, that
            // is 100 + 1 = 101, to 200 - 1 = 199, which leaves a gap of 2 pixels to key 1, ending
            // at 99.
            RECT key{area.left + width * (k - 1) / ctl::Footer::KeyCount + 1, area.top + 1,
                     area.left + width * k / ctl::Footer::KeyCount - 1, area.bottom - 1};
            // A disabled key is grey whatever its own colour. The value is used as a COLORREF,
            // with red in the lowest byte.
            const std::int32_t c = footer->key(k).enabled ? footer->key(k).color : 0x808080;
            HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(c));
            FillRect(dc, &key, brush);
            DeleteObject(brush);
        }
    }

    // A click on a key of the footer presses it, as an operator does.
    void click(int x) {
        auto* footer = dynamic_cast<ctl::Footer*>(control_.get());
        RECT client{};
        if (!footer || !GetClientRect(window_, &client) || client.right <= 0) return;
        // The inverse of the layout in paint, with keys counted from 1: with 8 keys on 800 pixels,
        // x = 150 gives 1 + 1200 / 800 = 2. The thin gaps count as part of a key. The check below
        // refuses numbers outside the footer, such as 9 for x = 800.
        const int key = 1 + x * ctl::Footer::KeyCount / client.right;
        if (key >= 1 && key <= ctl::Footer::KeyCount) (void)footer->press(static_cast<std::int16_t>(key));
        InvalidateRect(window_, nullptr, FALSE);
    }

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<ControlServer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        switch (message) {
            case WM_ERASEBKGND:
                // Claims the background as erased, since paint fills the whole area itself;
                // erasing first would make it flicker.
                return 1;
            case WM_PAINT: {
                PAINTSTRUCT ps;
                // BeginPaint and EndPaint run even without an object, because they validate the
                // window; otherwise Windows would send WM_PAINT again and again.
                HDC dc = BeginPaint(window, &ps);
                RECT all{};
                GetClientRect(window, &all);
                if (self)
                    (void)guarded([&] {
                        self->paint(dc, all);
                        return S_OK;
                    });
                EndPaint(window, &ps);
                return 0;
            }
            case WM_LBUTTONUP:
                if (self) {
                    // The control must outlive what its click leads to (the page may let go of it).
                    self->AddRef();
                    (void)guarded([&] {
                        // The coordinate is a signed 16-bit value, so the cast keeps a position
                        // left of the window negative.
                        self->click(static_cast<short>(LOWORD(lParam)));
                        return S_OK;
                    });
                    self->Release();
                }
                return 0;
            default:
                return DefWindowProcW(window, message, wParam, lParam);
        }
    }

    std::atomic<ULONG> refs_{1};
    com::ServedObjectCount counted_;
    Ref<Dispatch> control_;
    GUID clsid_;
    GUID events_;
    com::DispatchServer* late_;
    // Owned, and shared with clients that asked for it.
    EventPoint* point_ = nullptr;
    IOleClientSite* clientSite_ = nullptr;
    // Held from a successful activation until deactivate; clientSite_ by contrast stays through
    // deactivation.
    IOleInPlaceSite* inPlaceSite_ = nullptr;
    HWND window_ = nullptr;
    SIZEL extent_{};
    bool sited_ = false;
    std::string name_;
    // Collected from the property bag and handed to the control when it is sited.
    std::vector<fw::StoredSetting> settings_;

    // Lets EventPoint::Advise use the private injectedFailure.
    friend class EventPoint;
};

HRESULT STDMETHODCALLTYPE EventPoint::GetConnectionPointContainer(IConnectionPointContainer** out) {
    if (!out) return E_POINTER;
    *out = owner_;
    // The caller's pointer is already null here when the owner is gone.
    if (!owner_) return E_UNEXPECTED;
    owner_->AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE EventPoint::Advise(IUnknown* sink, DWORD* cookie) {
    if (!sink || !cookie) return E_POINTER;
    *cookie = 0;
    if (!owner_) return E_UNEXPECTED;
    if (const auto injected = owner_->injectedFailure("Advise")) return *injected;
    fw::EventSource* source = owner_->source();
    if (!source) return CONNECT_E_CANNOTCONNECT;
    IDispatch* dispatch = nullptr;
    // The sink is asked for the event interface itself first, then for plain IDispatch, as many
    // sinks answer just to the latter. Either way the pointer is used as an IDispatch, so events_
    // must name a dispatch interface.
    if (FAILED(sink->QueryInterface(events_, reinterpret_cast<void**>(&dispatch))) &&
        FAILED(sink->QueryInterface(::IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
        return CONNECT_E_CANNOTCONNECT;
    // Our control raises its events as calls on the sink, through the bridge.
    std::uint32_t given = 0;
    const HResult hr = source->advise(com::adoptDispatch(dispatch), given);
    // Gives back the reference that QueryInterface returned, on success and on failure alike.
    dispatch->Release();
    if (hr.failed()) return hr.code;
    *cookie = given;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE EventPoint::Unadvise(DWORD cookie) {
    if (!owner_) return E_UNEXPECTED;
    fw::EventSource* source = owner_->source();
    if (!source) return CONNECT_E_NOCONNECTION;
    // The source's own error is not passed on: a cookie it refuses is reported as no connection,
    // the code COM defines for that.
    return source->unadvise(cookie).failed() ? CONNECT_E_NOCONNECTION : S_OK;
}

HRESULT STDMETHODCALLTYPE ControlServer::EnumConnectionPoints(IEnumConnectionPoints** out) {
    if (!out) return E_POINTER;
    *out = com::enumerationOf(point_);
    return S_OK;
}

}  // namespace

// Returns the object with its one initial reference, which the caller must release. `events` is
// the interface under which sinks can connect, and `clsid` is what GetUserClassID and GetClassID
// report.
IUnknown* serveControl(Ref<Dispatch> control, const GUID& clsid, const GUID& events) {
    return static_cast<IOleObject*>(new ControlServer(std::move(control), clsid, events));
}

}  // namespace cab::servers
