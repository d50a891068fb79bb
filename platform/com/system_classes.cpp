// The system's class registry behind ours: a class that no factory of this process serves is made
// by the system, in process, and handed to the page as the interface it asked for.

#include <windows.h>

#include <objbase.h>

#include "platform/com/bstr.h"
#include "platform/com/com_dispatch.h"
#include "platform/com/guid_bridge.h"
#include "platform/com/runtime_client.h"
#include "platform/com/wide.h"
#include "platform/os/system_services.h"
#include "platform/runtime/runtime_service.h"
#include "platform/runtime/variable_access.h"

namespace cab::os::system {
namespace {

template <class T>
HResult handOut(Ref<T> object, void** out) {
    if (!object) return hr::NoInterface;
    *out = object.detach();
    return hr::Ok;
}

}  // namespace

HResult createInstance(const Guid& clsid, const Guid& iid, void** out) {
    if (!out) return hr::Pointer;
    *out = nullptr;
    const GUID theClass = com::toSystem(clsid);
    IUnknown* object = nullptr;
    const HRESULT created = CoCreateInstance(theClass, nullptr, CLSCTX_INPROC_SERVER, ::IID_IUnknown,
                                             reinterpret_cast<void**>(&object));
    if (FAILED(created)) return HResult{static_cast<std::int32_t>(created)};
    HResult result = hr::NoInterface;
    // The runtime's dual interfaces are called through their own slots; every other object the page
    // makes by class it calls late-bound, whatever dispatch interface it asked for.
    if (iid == rt::IID_VariableAccess) {
        result = handOut(com::variableAccessOf(object), out);
    } else if (iid == rt::IID_RuntimeService) {
        result = handOut(com::runtimeServiceOf(object), out);
    } else {
        const GUID wanted = com::toSystem(iid);
        IDispatch* dispatch = nullptr;
        if (SUCCEEDED(object->QueryInterface(wanted, reinterpret_cast<void**>(&dispatch))) ||
            SUCCEEDED(object->QueryInterface(::IID_IDispatch, reinterpret_cast<void**>(&dispatch)))) {
            result = handOut(Ref<Dispatch>(makeRef<com::ComDispatch>(dispatch)), out);
            dispatch->Release();
        }
    }
    object->Release();
    return result;
}

std::optional<Guid> classOfProgId(std::string_view progId) {
    CLSID clsid;
    if (FAILED(CLSIDFromProgID(com::widen(progId).c_str(), &clsid))) return std::nullopt;
    return com::fromSystem(clsid);
}

}  // namespace cab::os::system
