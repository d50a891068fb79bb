#pragma once

#include <windows.h>

#include <oaidl.h>

#include <atomic>
#include <vector>

#include "platform/automation/dispatch.h"
#include "platform/com/server_objects.h"

namespace cab::com {

// One of our objects served to the system as an IDispatch: Invoke and GetIDsOfNames go to our
// late-bound calls through the variant bridge, our ExcepInfo becomes EXCEPINFO, and no C++ exception
// ever leaves a call. It holds one of our references for as long as the system holds it.
class DispatchServer final : public IDispatch {
  public:
    // `alsoAnswers`: further interface identities that are this same dispatch interface (a
    // component's own, a source interface a sink serves).
    explicit DispatchServer(Ref<Dispatch> inner, std::vector<GUID> alsoAnswers = {});

    // Ours behind `object` when it is a DispatchServer of this very module, else null.
    [[nodiscard]] static Dispatch* inner(IUnknown* object);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** out) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* excep, UINT* badArgument) override;

  private:
    ~DispatchServer() = default;

    std::atomic<ULONG> refs_{1};
    ServedObjectCount counted_;
    Ref<Dispatch> inner_;
    std::vector<GUID> alsoAnswers_;
};

// A type information that only names its type, for objects whose callers ask their type's name.
[[nodiscard]] ITypeInfo* namedTypeInfo(std::string_view name);

}  // namespace cab::com
