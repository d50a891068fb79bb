// cabinet_components.dll: our stand-ins for what a station installs (the runtime's objects, the
// error log, the page's four dispatch children), as an in-process server that registers itself.
// Loaded by the system, it stands up a runtime of its own with no variables, so that its objects
// answer; a host that drives a station serves its own instead (InProcessClasses).

#include <windows.h>

#include <objbase.h>
#include <oleauto.h>

#include <mutex>

#include "platform/com/guid_bridge.h"
#include "platform/com/registry_keys.h"
#include "platform/com/server_objects.h"
#include "platform/com/wide.h"
#include "platform/controls/register_controls.h"
#include "platform/errorlog/error_log.h"
#include "platform/os/module_file.h"
#include "platform/runtime/simulated_runtime.h"
#include "platform/servers/served_classes.h"

namespace {

const GUID LIBID_CabinetRuntime = {
    0xd6966e77, 0xcd76, 0x47d2, {0xad, 0xe5, 0xcf, 0x78, 0xae, 0xce, 0xc7, 0x15}};

void standUp() {
    static std::once_flag once;
    std::call_once(once, [] {
        cab::ctl::registerControls();
        cab::errlog::registerErrorLog();
        static cab::rt::SimulatedRuntime runtime;
        runtime.registerClasses();
    });
}

std::string thisLibrary() {
    return cab::os::moduleFileName(reinterpret_cast<const void*>(&standUp)).value_or(std::string());
}

}  // namespace

extern "C" {

HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    try {
        standUp();
        return cab::servers::getClassObject(cab::servers::standInClasses(), clsid, iid, out);
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    return cab::com::servedObjects() == 0 && cab::com::serverLocks() == 0 ? S_OK : S_FALSE;
}

HRESULT STDAPICALLTYPE DllUnregisterServer();

HRESULT STDAPICALLTYPE DllRegisterServer() {
    try {
        const std::string library = thisLibrary();
        if (library.empty()) return E_FAIL;
        std::vector<cab::com::RegistryKey> keys;
        for (const auto& c : cab::servers::standInClasses())
            for (auto& k : cab::servers::registrationKeys(c, library)) keys.push_back(std::move(k));
        if (const cab::HResult hr = cab::com::writeRegistryKeys(HKEY_CLASSES_ROOT, keys); hr.failed())
            return hr.code;
        // The runtime's interfaces, so that the system can describe them.
        ITypeLib* types = nullptr;
        std::wstring path = cab::com::widen(library);
        HRESULT hr = LoadTypeLibEx(path.c_str(), REGKIND_NONE, &types);
        if (SUCCEEDED(hr)) {
            hr = RegisterTypeLib(types, path.data(), nullptr);
            types->Release();
        }
        if (FAILED(hr)) (void)DllUnregisterServer();
        return hr;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT STDAPICALLTYPE DllUnregisterServer() {
    try {
        std::vector<std::string> trees;
        for (const auto& c : cab::servers::standInClasses())
            for (auto& t : cab::servers::registrationTrees(c)) trees.push_back(std::move(t));
        const cab::HResult removed = cab::com::removeRegistryTrees(HKEY_CLASSES_ROOT, trees);
        const HRESULT types = UnRegisterTypeLib(LIBID_CabinetRuntime, 1, 0, 0, SYS_WIN64);
        if (removed.failed()) return removed.code;
        return types == TYPE_E_REGISTRYACCESS || SUCCEEDED(types) ? S_OK : types;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

}  // extern "C"
