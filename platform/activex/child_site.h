#pragma once

#include <windows.h>

#include <ocidl.h>
#include <oleidl.h>

#include <atomic>
#include <functional>
#include <span>
#include <string>

#include "platform/automation/dispatch.h"
#include "platform/framework/site.h"

namespace cab::activex {

class PageHost;

// The page's site for one child it hosts: the client site, the in-place site and the control site,
// and the ambient properties the child asks for (UserMode true, its name, the page's colour).
class ChildSite final : public IOleClientSite,
                        public IOleInPlaceSite,
                        public IOleControlSite,
                        public IDispatch {
  public:
    ChildSite(PageHost& host, std::string name);

    // The page goes: nothing is asked of it any more.
    void detach() { host_ = nullptr; }
    // The child's place in pixels of the page's window.
    void setPosition(const RECT& position) { position_ = position; }
    [[nodiscard]] const RECT& position() const { return position_; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override;

    // IOleClientSite
    HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** out) override;
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow, IOleInPlaceSite
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override;
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                               LPRECT position, LPRECT clip,
                                               LPOLEINPLACEFRAMEINFO info) override;
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT position) override;

    // IOleControlSite
    HRESULT STDMETHODCALLTYPE OnControlInfoChanged() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LockInPlaceActive(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetExtendedControl(IDispatch** out) override;
    HRESULT STDMETHODCALLTYPE TransformCoords(POINTL* himetric, POINTF* container, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*, DWORD) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE OnFocus(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ShowPropertyFrame() override { return E_NOTIMPL; }

    // IDispatch: the ambient properties
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result,
                                     EXCEPINFO*, UINT*) override;

  private:
    ~ChildSite() = default;
    std::atomic<ULONG> refs_{1};
    PageHost* host_;
    std::string name_;
    RECT position_{};
};

// What the page calls of a child the system hosts: the control itself, whose members answer as
// they are, and the page's own record of the child's place, with which it moves the child's window
// when a placement member is set.
class Extender final : public Dispatch {
  public:
    // `control` is the child's own dispatch interface (one reference is taken); `object` the child.
    Extender(Ref<Dispatch> control, IUnknown* object, const fw::Rect& designRect);
    ~Extender() override;

    HResult invoke(DispId id, InvokeKind kind, std::span<Variant> args, Variant* result,
                   ExcepInfo* excep) override;
    HResult idOfName(std::string_view name, DispId& id) override;
    [[nodiscard]] std::string typeName() const override { return control_->typeName(); }

    [[nodiscard]] IUnknown* object() const { return object_; }
    [[nodiscard]] const fw::Rect& rect() const { return rect_; }
    // Where the child's window goes when the page moves it.
    void setMover(std::function<void(const fw::Rect&)> mover) { mover_ = std::move(mover); }

  private:
    Ref<Dispatch> control_;
    IUnknown* object_;
    fw::Rect rect_;
    std::function<void(const fw::Rect&)> mover_;
};

// A property bag over the stored settings of a child, for IPersistPropertyBag::Load.
[[nodiscard]] IPropertyBag* propertyBagOf(std::span<const fw::StoredSetting> settings);

}  // namespace cab::activex
