// The entry points of Orm_Cabinet.ocx on Windows, the only ones it exports (orm_cabinet.def): the
// class factory of the page, whether the library may go, and its self-registration.
#include <windows.h>

#include <objbase.h>
#include <oleauto.h>

#include <mutex>

#include "control/cabinet.h"
#include "control/live_pages.h"
#include "packaging/class_ids.h"
#include "packaging/page_factory.h"
#include "packaging/self_registration_windows.h"
#include "platform/activex/page_control.h"
#include "platform/com/class_object.h"
#include "platform/com/guid_bridge.h"
#include "platform/com/server_objects.h"
#include "platform/com/wide.h"
#include "platform/framework/standard_controls.h"
#include "platform/os/module_file.h"

namespace cab::packaging {
namespace {

// Activates when visible, sets its client site first, acts like a label, can be inside-out,
// recomposes on resize.
constexpr DWORD MiscStatus = 0x20191;

// The library's own type library, loaded once from its resources and kept while it is loaded.
ITypeLib* types() {
    static ITypeLib* loaded = [] {
        ITypeLib* lib = nullptr;
        const auto file = os::moduleFileName(reinterpret_cast<const void*>(&types));
        if (file) (void)LoadTypeLibEx(com::widen(*file).c_str(), REGKIND_NONE, &lib);
        return lib;
    }();
    return loaded;
}

// One page, served to the system as an ActiveX control.
HRESULT makePage(REFIID iid, void** out) {
    // The framework's own controls (the timer) are this library's, made here.
    static std::once_flag standard;
    std::call_once(standard, [] { fw::registerStandardControls(); });
    ITypeLib* lib = types();
    if (!lib) return TYPE_E_CANTLOADLIBRARY;
    Ref<Cabinet> page;
    if (const HResult hr = createPage(page); hr.failed()) return hr.code;
    const activex::PageClass cls{com::toSystem(CLSID_Cabinet), com::toSystem(IID_CabinetInterface),
                                 com::toSystem(DIID_CabinetEvents), MiscStatus, lib};
    IUnknown* control = activex::servePage(Ref<fw::UserControl>(page.get()), cls);
    page = nullptr;
    const HRESULT hr = control->QueryInterface(iid, out);
    control->Release();
    return hr;
}

}  // namespace
}  // namespace cab::packaging

extern "C" {

HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (clsid != cab::com::toSystem(cab::packaging::CLSID_Cabinet)) return CLASS_E_CLASSNOTAVAILABLE;
    try {
        IClassFactory* factory = cab::com::newClassObject(cab::packaging::makePage);
        const HRESULT hr = factory->QueryInterface(iid, out);
        factory->Release();
        return hr;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    return cab::livePages() == 0 && cab::com::serverLocks() == 0 && cab::com::servedObjects() == 0 ? S_OK
                                                                                                   : S_FALSE;
}

HRESULT STDAPICALLTYPE DllRegisterServer() {
    try {
        return cab::packaging::registerLibrary().code;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT STDAPICALLTYPE DllUnregisterServer() {
    try {
        return cab::packaging::unregisterLibrary().code;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

}  // extern "C"
