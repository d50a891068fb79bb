/*
 * Presents a framework page to an OLE container as an in-place control. The container's verbs lead
 * to activate, which takes the in-place site, creates the host's window and shows the page; Close,
 * InPlaceDeactivate and the last Release lead to deactivate, which undoes this. Sizes arrive in
 * HIMETRIC or pixels and reach the page in twips. Saving writes the page's extent, while loading
 * leaves the page's size alone. Type information and dispatch come from the type library in
 * PageClass, and calls that run page or window code go through guarded.
 */
#include "platform/activex/page_control.h"

#include <ocidl.h>
#include <olectl.h>
#include <oleidl.h>

#include <atomic>
#include <cmath>
#include <new>

#include "platform/activex/page_host.h"
#include "platform/com/connection_point.h"
#include "platform/com/server_objects.h"
#include "platform/os/screen_metrics.h"

namespace cab::activex {
namespace {

// An inch is 1440 twips or 2540 HIMETRIC units, so multiplying gives twips and dividing gives
// HIMETRIC: 5080 units are 2880 twips.
constexpr float TwipsPerHimetric = 1440.0f / 2540.0f;

// Runs one call of the container; a C++ exception never goes back to it.
template <class Call>
HRESULT guarded(Call call) {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        // Lack of memory keeps its own code; any other exception becomes E_UNEXPECTED, and its
        // details are lost.
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// One object behind many interfaces: the single AddRef and Release override the slots of every
// base, so all pointers share one count. The object deletes itself when that count reaches zero,
// which is why the destructor is private and it must live on the heap.
class PageControl final : public IOleObject,
                          public IOleInPlaceObject,
                          public IOleInPlaceActiveObject,
                          public IOleControl,
                          public IViewObject2,
                          public IPersistStreamInit,
                          public IPersistPropertyBag,
                          public IPersistStorage,
                          public IConnectionPointContainer,
                          public IProvideClassInfo2,
                          public IDispatch {
  public:
    // page_ has to be initialised before host_, which is read from it; the members are declared in
    // that order. The dynamic_cast to a reference throws if the page's host is not a PageHost.
    PageControl(Ref<fw::UserControl> page, const PageClass& cls)
        : page_(std::move(page)), cls_(cls), host_(dynamic_cast<PageHost&>(page_->host())) {
        // cls_ is a plain copy of the description, so the type library it points to needs a
        // reference of its own; the destructor gives it back.
        cls_.types->AddRef();
        events_ = new com::ConnectionPoint(this, cls_.events);
    }

    // --- IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // IUnknown is answered through the IOleObject base each time, since COM compares that
        // pointer for identity. servePage returns the same base.
        if (iid == ::IID_IUnknown || iid == ::IID_IOleObject)
            *out = static_cast<IOleObject*>(this);
        else if (iid == ::IID_IOleWindow || iid == ::IID_IOleInPlaceObject)
            *out = static_cast<IOleInPlaceObject*>(this);
        else if (iid == ::IID_IOleInPlaceActiveObject)
            *out = static_cast<IOleInPlaceActiveObject*>(this);
        else if (iid == ::IID_IOleControl)
            *out = static_cast<IOleControl*>(this);
        else if (iid == ::IID_IViewObject || iid == ::IID_IViewObject2)
            *out = static_cast<IViewObject2*>(this);
        else if (iid == ::IID_IPersist || iid == ::IID_IPersistStreamInit)
            *out = static_cast<IPersistStreamInit*>(this);
        else if (iid == ::IID_IPersistPropertyBag)
            *out = static_cast<IPersistPropertyBag*>(this);
        else if (iid == ::IID_IPersistStorage)
            *out = static_cast<IPersistStorage*>(this);
        else if (iid == ::IID_IConnectionPointContainer)
            *out = static_cast<IConnectionPointContainer*>(this);
        else if (iid == ::IID_IProvideClassInfo || iid == ::IID_IProvideClassInfo2)
            *out = static_cast<IProvideClassInfo2*>(this);
        else if (iid == ::IID_IDispatch || iid == cls_.defaultInterface)
            *out = static_cast<IDispatch*>(this);
        else
            return E_NOINTERFACE;
        // One count for the caller's new pointer, whichever base it points to; the E_NOINTERFACE
        // path returns before it.
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) {
            // The last reference: the page's Terminate, then the page and its children go.
            try {
                // Clean-up runs here and not in the destructor so that an exception from the page
                // can be swallowed: the delete below still happens and nothing is thrown at the
                // container.
                shutDown();
            } catch (...) {
            }
            delete this;
        }
        return left;
    }

    // --- IOleObject
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override {
        // The new site is counted before the old one is released, so setting the same site again
        // cannot destroy it in between. Null drops the site.
        if (site) site->AddRef();
        if (clientSite_) clientSite_->Release();
        clientSite_ = site;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override {
        if (!site) return E_POINTER;
        *site = clientSite_;
        if (clientSite_) clientSite_->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close(DWORD) override {
        return guarded([&] {
            // Close takes down the window and the in-place site but keeps the page, so a later
            // verb can activate it again. The save option is ignored.
            deactivate();
            return S_OK;
        });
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
                    // The site passed with the verb wins over the one from SetClientSite. All four
                    // verbs do the same, so UI activation has no state of its own here.
                    return activate(active ? active : clientSite_, parent, position);
                case OLEIVERB_HIDE:
                    host_.setVisible(false);
                    return S_OK;
                default:
                    // This is a success code: the container learns that the verb is unknown
                    // without the call failing.
                    return OLEOBJ_S_INVALIDVERB;
            }
        });
    }
    // Sends the container to the registry for the verbs; GetUserType does the same for the type
    // name.
    HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB**) override { return OLE_S_USEREG; }
    HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* clsid) override {
        if (!clsid) return E_POINTER;
        *clsid = cls_.clsid;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR*) override { return OLE_S_USEREG; }
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD aspect, SIZEL* size) override {
        // The page has just one view, its content; icon, thumbnail and print aspects are refused
        // before size is looked at.
        if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
        if (!size) return E_POINTER;
        return guarded([&] {
            // The host's size, in twips, goes to the page; its Resize keeps what it must.
            return page_
                ->resize(static_cast<float>(size->cx) * TwipsPerHimetric,
                         static_cast<float>(size->cy) * TwipsPerHimetric)
                .code;
        });
    }
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, SIZEL* size) override {
        if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
        if (!size) return E_POINTER;
        // Rounds to the nearest unit, as the twip value seldom divides evenly: 1000 units become
        // about 566.93 twips, and truncation on the way back could give 999.
        size->cx = std::lround(page_->width() / TwipsPerHimetric);
        size->cy = std::lround(page_->height() / TwipsPerHimetric);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Advise(IAdviseSink* sink, DWORD* cookie) override {
        // The holder is created with the first sink and kept until the destructor, so a control
        // nobody advises never has one.
        if (!adviseHolder_ && FAILED(CreateOleAdviseHolder(&adviseHolder_))) return E_OUTOFMEMORY;
        return adviseHolder_->Advise(sink, cookie);
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
        // Without a holder no cookie was ever given out, so there is nothing to remove.
        return adviseHolder_ ? adviseHolder_->Unadvise(cookie) : OLE_E_NOCONNECTION;
    }
    HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA** out) override {
        if (out) *out = nullptr;
        return adviseHolder_ ? adviseHolder_->EnumAdvise(out) : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD* status) override {
        if (!status) return E_POINTER;
        *status = cls_.miscStatus;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    // --- IOleWindow, IOleInPlaceObject, IOleInPlaceActiveObject
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
        if (!window) return E_POINTER;
        *window = host_.window();
        return *window ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override {
        return guarded([&] {
            deactivate();
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE UIDeactivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT position, LPCRECT) override {
        if (!position) return E_POINTER;
        return guarded([&] {
            // The window takes the container's rectangle first, then the page is told its new
            // size. The rectangle is in pixels: with 15 twips to a pixel, left 10 and right 210
            // give a width of 3000 twips.
            host_.moveWindow(*position);
            const auto& metrics = os::screenMetrics();
            const float width = static_cast<float>(position->right - position->left) * metrics.twipsPerPixelX;
            const float height =
                static_cast<float>(position->bottom - position->top) * metrics.twipsPerPixelY;
            return page_->resize(width, height).code;
        });
    }
    HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }

    // --- IOleControl
    HRESULT STDMETHODCALLTYPE GetControlInfo(CONTROLINFO* info) override {
        if (!info) return E_POINTER;
        // The page has no accelerators: the empty table tells the container that there are no
        // mnemonics to route here.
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
        if (!dc) return E_INVALIDARG;
        return guarded([&] {
            // The container's bounds come first, then the client area of the window. With neither,
            // the area stays empty and paint still runs.
            RECT area{};
            if (bounds)
                area = RECT{bounds->left, bounds->top, bounds->right, bounds->bottom};
            else if (host_.window())
                GetClientRect(host_.window(), &area);
            host_.paint(dc, area);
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
    HRESULT STDMETHODCALLTYPE SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) override {
        // A single view sink is kept, and a new one replaces it. It is counted before the old one
        // is released, in case both are the same; null ends the connection.
        if (sink) sink->AddRef();
        if (viewSink_) viewSink_->Release();
        viewSink_ = sink;
        viewAspects_ = aspects;
        viewFlags_ = flags;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) override {
        if (aspects) *aspects = viewAspects_;
        if (flags) *flags = viewFlags_;
        if (sink) {
            *sink = viewSink_;
            // The caller gets a reference of its own. Each output may be null when it is not
            // wanted.
            if (viewSink_) viewSink_->AddRef();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL size) override {
        // The view's extent is the object's extent; the index and target device make no
        // difference.
        return GetExtent(aspect, size);
    }

    // --- IPersist, IPersistStreamInit: the page keeps nothing beyond the framework's defaults, and
    // its size, which it sets itself at start-up: a stream of its extent is read and written.
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override { return GetUserClassID(clsid); }
    // S_FALSE means unchanged, so a container that asks first has no reason to save.
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE Load(LPSTREAM stream) override {
        if (!stream) return E_POINTER;
        SIZEL extent{};
        ULONG read = 0;
        const HRESULT hr = stream->Read(&extent, sizeof extent, &read);
        // An empty stream is a new control; a short one is not ours.
        if (FAILED(hr)) return hr;
        // Accepts nothing at all or a whole SIZEL: 0 or 8 bytes read are fine, 3 are not. The
        // extent itself is dropped, so loading does not resize the page.
        return read == 0 || read == sizeof extent ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE Save(LPSTREAM stream, BOOL) override {
        if (!stream) return E_POINTER;
        // The result can be ignored: GetExtent refuses just another aspect or a null pointer, and
        // neither is passed here.
        SIZEL extent{};
        (void)GetExtent(DVASPECT_CONTENT, &extent);
        return stream->Write(&extent, sizeof extent, nullptr);
    }
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override {
        if (!size) return E_POINTER;
        size->QuadPart = sizeof(SIZEL);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE InitNew() override { return S_OK; }

    // --- IPersistPropertyBag
    HRESULT STDMETHODCALLTYPE Load(IPropertyBag* bag, IErrorLog*) override { return bag ? S_OK : E_POINTER; }
    // Writes the extent in HIMETRIC as two long values. The matching Load reads neither of them
    // back.
    HRESULT STDMETHODCALLTYPE Save(IPropertyBag* bag, BOOL, BOOL) override {
        if (!bag) return E_POINTER;
        SIZEL extent{};
        (void)GetExtent(DVASPECT_CONTENT, &extent);
        for (const auto& [name, value] :
             {std::pair{L"_ExtentX", extent.cx}, std::pair{L"_ExtentY", extent.cy}}) {
            VARIANT v;
            v.vt = VT_I4;
            v.lVal = value;
            // Stops at the first failure, so the X value may already be in the bag when the Y
            // value fails. A VT_I4 owns no memory and needs no clearing.
            if (const HRESULT hr = bag->Write(name, &v); FAILED(hr)) return hr;
        }
        return S_OK;
    }

    // --- IPersistStorage: the same extent, in a stream of the storage.
    HRESULT STDMETHODCALLTYPE InitNew(IStorage*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Load(IStorage* storage) override {
        if (!storage) return E_POINTER;
        IStream* stream = nullptr;
        // A storage whose stream cannot be opened counts as a new control, just as an empty stream
        // does in the stream version of Load.
        if (FAILED(storage->OpenStream(L"Contents", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream)))
            return S_OK;
        const HRESULT hr = Load(stream);
        stream->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Save(IStorage* storage, BOOL) override {
        if (!storage) return E_POINTER;
        IStream* stream = nullptr;
        // STGM_CREATE replaces a stream left by an earlier save, so saving twice into one storage
        // works.
        const HRESULT made = storage->CreateStream(
            L"Contents", STGM_WRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE, 0, 0, &stream);
        if (FAILED(made)) return made;
        // Calls the IStream overload, so a storage and a stream hold the same eight bytes. The
        // stream is released whether or not the write succeeded.
        const HRESULT hr = Save(stream, TRUE);
        stream->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE SaveCompleted(IStorage*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE HandsOffStorage() override { return S_OK; }

    // --- IConnectionPointContainer: the source interface, which declares no event.
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** out) override {
        if (!out) return E_POINTER;
        *out = com::enumerationOf(events_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // One source interface is served, so any other id has no connection point. The caller gets
        // a counted pointer, and events_ keeps its own reference.
        if (iid != cls_.events) return CONNECT_E_NOCONNECTION;
        events_->AddRef();
        *out = events_;
        return S_OK;
    }

    // --- IProvideClassInfo2
    HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** out) override {
        if (!out) return E_POINTER;
        // Describes the coclass, through which a container can find the default and source
        // interfaces; GetTypeInfo below describes the default interface alone.
        return cls_.types->GetTypeInfoOfGuid(cls_.clsid, out);
    }
    HRESULT STDMETHODCALLTYPE GetGUID(DWORD kind, GUID* guid) override {
        if (!guid) return E_POINTER;
        // The dispatch id of the default source interface is the one kind of GUID defined for this
        // call, so other kinds are refused.
        if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
        *guid = cls_.events;
        return S_OK;
    }

    // --- IDispatch, served from the type library: the page has no member of its own.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // GetTypeInfoCount reports one description, so zero is the one valid index.
        if (index != 0) return DISP_E_BADINDEX;
        return cls_.types->GetTypeInfoOfGuid(cls_.defaultInterface, out);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        ITypeInfo* info = nullptr;
        // Names are resolved against the default interface's type information. It is fetched for
        // each call and released afterwards, so nothing is cached in the object.
        if (FAILED(GetTypeInfo(0, 0, &info))) return E_UNEXPECTED;
        const HRESULT hr = DispGetIDsOfNames(info, names, count, ids);
        info->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* excep, UINT* badArgument) override {
        ITypeInfo* info = nullptr;
        if (FAILED(GetTypeInfo(0, 0, &info))) return E_UNEXPECTED;
        // DispInvoke calls through the vtable it is given, so it gets the IDispatch base, the same
        // pointer QueryInterface returns for the default interface that info describes.
        const HRESULT hr =
            DispInvoke(static_cast<IDispatch*>(this), info, id, flags, params, result, excep, badArgument);
        info->Release();
        return hr;
    }

  private:
    // Releases the COM references the object still holds. By now Release has run shutDown, which
    // deals with the window, the in-place site and the page.
    ~PageControl() {
        // A client may still hold the connection point after this object has gone, so it is
        // detached from its owner before the reference is given up.
        events_->detach();
        events_->Release();
        if (adviseHolder_) adviseHolder_->Release();
        if (viewSink_) viewSink_->Release();
        if (clientSite_) clientSite_->Release();
        cls_.types->Release();
    }

    // Works in two stages, each skipped when already done: first the in-place site, then the
    // window. A repeated verb therefore ends up just showing the page. Once a site is held it
    // stays until deactivate, even if a later verb passes another one.
    HRESULT activate(IOleClientSite* site, HWND parent, LPCRECT position) {
        if (!site) return E_UNEXPECTED;
        if (!inPlaceSite_) {
            if (FAILED(site->QueryInterface(::IID_IOleInPlaceSite, reinterpret_cast<void**>(&inPlaceSite_))))
                return E_NOINTERFACE;
            // Compared with S_OK because a refusal is S_FALSE, which SUCCEEDED would let through;
            // ChildSite answers so while its page has no window. The site is dropped again so that
            // a later attempt starts afresh.
            if (inPlaceSite_->CanInPlaceActivate() != S_OK) {
                inPlaceSite_->Release();
                inPlaceSite_ = nullptr;
                return E_FAIL;
            }
            (void)inPlaceSite_->OnInPlaceActivate();
            host_.setInPlaceSite(inPlaceSite_);
        }
        if (!host_.window()) {
            HWND into = parent;
            RECT where = position ? *position : RECT{};
            // Without a parent from the container, the in-place site's own window becomes the
            // parent.
            if (!into) (void)inPlaceSite_->GetWindow(&into);
            IOleInPlaceFrame* frame = nullptr;
            IOleInPlaceUIWindow* document = nullptr;
            RECT pos{}, clip{};
            OLEINPLACEFRAMEINFO info{};
            // The size field tells the site which version of the structure it is filling, so it is
            // set before the call.
            info.cb = sizeof info;
            if (SUCCEEDED(inPlaceSite_->GetWindowContext(&frame, &document, &pos, &clip, &info))) {
                // The rectangle passed with the verb wins; the site's is used just when there was
                // none. A failed call leaves the fallback at zero.
                if (!position) where = pos;
                // The page has no use for the frame or document objects, but the call returns
                // counted pointers, so they are released at once.
                if (frame) frame->Release();
                if (document) document->Release();
            }
            // The page keeps its own size, whatever place the container offers.
            const SIZE size = host_.pixelSize();
            where.right = where.left + size.cx;
            where.bottom = where.top + size.cy;
            // Just the top left corner of the offered rectangle survives: left 10 with a page 300
            // pixels wide gives right 310. The site is then told the real rectangle through
            // OnPosRectChange.
            if (const HResult made = host_.createWindow(into, where); made.failed()) return made.code;
            (void)inPlaceSite_->OnPosRectChange(&where);
        }
        // Show when it becomes visible, as the framework raises it.
        if (host_.setVisible(true)) (void)page_->show();
        return S_OK;
    }

    void deactivate() {
        // The held site marks the active state, so a second call does nothing. That matters
        // because Close, InPlaceDeactivate and the final shutDown may all come, one after another.
        if (!inPlaceSite_) return;
        host_.destroyWindow();
        // The host lets go of the site before the reference is released below, so it never keeps a
        // pointer this object no longer holds.
        host_.setInPlaceSite(nullptr);
        (void)inPlaceSite_->OnInPlaceDeactivate();
        inPlaceSite_->Release();
        inPlaceSite_ = nullptr;
    }

    void shutDown() {
        // The order matters: the window goes first, then the page ends while its children still
        // exist, then the children are released, and the page itself comes last because host_ was
        // obtained from it. Neither page_ nor host_ may be used afterwards.
        deactivate();
        (void)page_->terminate();
        host_.releaseChildren();
        page_ = nullptr;
    }

    // Starts at one, the reference servePage passes to its caller.
    std::atomic<ULONG> refs_{1};
    com::ServedObjectCount counted_;
    Ref<fw::UserControl> page_;
    PageClass cls_;
    // A reference into the page's host, not an owner; page_ has to be held for as long as it is
    // used.
    PageHost& host_;
    com::ConnectionPoint* events_ = nullptr;
    // These plain pointers each hold one counted reference when set. The destructor releases them,
    // except inPlaceSite_, which deactivate releases and sets to null.
    IOleClientSite* clientSite_ = nullptr;
    IOleInPlaceSite* inPlaceSite_ = nullptr;
    IOleAdviseHolder* adviseHolder_ = nullptr;
    IAdviseSink* viewSink_ = nullptr;
    DWORD viewAspects_ = 0;
    DWORD viewFlags_ = 0;
};

}  // namespace

// Takes over the page and returns the new control with one reference, which the caller owns.
// Exceptions from the allocation or the constructor pass through to the caller, as guarded is not
// used here.
IUnknown* servePage(Ref<fw::UserControl> page, const PageClass& cls) {
    return static_cast<IOleObject*>(new PageControl(std::move(page), cls));
}

}  // namespace cab::activex
