/*
 * Answers the calls an embedded OLE object makes to its host: which window it sits in, what place
 * it gets and which ambient values it runs under. One reference-counted object carries all the
 * interfaces, and QueryInterface hands out the matching base. The calls change two things only,
 * the reference count and the rectangle kept by OnPosRectChange, and both can be read back from
 * outside.
 */
#pragma once

#include <windows.h>

#include <ole2.h>
#include <olectl.h>

#include <atomic>

namespace cab::host {

// The container's side of the page: its client, in-place and control site, and the ambient
// properties of a running station (UserMode true).
class ContainerSite final : public IOleClientSite,
                            public IOleInPlaceSite,
                            public IOleControlSite,
                            public IDispatch {
  public:
    explicit ContainerSite(HWND frame) : frame_(frame) {}

    // The rectangle of the last OnPosRectChange, all zeros until the first one. It is recorded
    // only; no window is moved here.
    RECT requested{};

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // The four bases each carry an IUnknown of their own, so a cast straight to IUnknown would
        // be ambiguous. IID_IUnknown is answered with the IOleClientSite one at every query,
        // because COM tells objects apart by comparing that pointer. IOleInPlaceSite extends
        // IOleWindow, so one pointer serves both identifiers.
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
        // This reference belongs to the caller, who must release it. An unknown interface has
        // returned above with a null pointer and no count taken.
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The new count is kept in a local, because refs_ is gone once the object has deleted
        // itself.
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    // Includes the creator's own reference, so a site nobody else holds reports 1.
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
        // The clip is the whole client area of the frame, wider than the 100 by 100 position, so a
        // page that keeps a larger size is not cut to that position.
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
        // Copied, since the caller's rectangle need not outlive the call.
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
    // S_FALSE says the site did not use the keystroke, which leaves it to the control.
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
    // Ambient properties are asked for by their fixed DISPIDs, so no name needs to resolve.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result,
                                     EXCEPINFO*, UINT*) override {
        // The flags are a bit mask: a caller that passes method and property-get together (1 | 2 =
        // 3) still gets its value, while a pure put or a call without a result is turned away.
        if (!(flags & DISPATCH_PROPERTYGET) || !result) return DISP_E_MEMBERNOTFOUND;
        // Initialised rather than cleared, as the caller's VARIANT may hold no valid value yet and
        // clearing would try to free it. An unknown DISPID leaves it empty.
        VariantInit(result);
        if (id == DISPID_AMBIENT_USERMODE) {
            result->vt = VT_BOOL;
            // VARIANT_TRUE is -1, not 1; Automation callers may compare with exactly that.
            result->boolVal = VARIANT_TRUE;
            return S_OK;
        }
        if (id == DISPID_AMBIENT_LOCALEID) {
            result->vt = VT_I4;
            // The locale identifier of US English, fixed here whatever the machine's own settings
            // are.
            result->lVal = 0x409;
            return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    }

  private:
    // Private, so that the object can end only through Release; a site on the stack or a delete
    // from outside does not compile.
    ~ContainerSite() = default;
    // Starts at 1: whoever creates the site owns that reference without calling AddRef and gives
    // it back with Release.
    std::atomic<ULONG> refs_{1};
    HWND frame_;
};

}  // namespace cab::host
