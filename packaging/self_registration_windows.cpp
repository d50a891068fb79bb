#include "packaging/self_registration_windows.h"

#include <windows.h>

#include <oleauto.h>

#include "packaging/class_ids.h"
#include "packaging/registration_table.h"
#include "platform/com/guid_bridge.h"
#include "platform/com/registry_keys.h"
#include "platform/com/wide.h"
#include "platform/os/module_file.h"

namespace cab::packaging {
namespace {

std::string thisLibrary() {
    return os::moduleFileName(reinterpret_cast<const void*>(&registerLibrary)).value_or(std::string());
}

std::string folderOf(const std::string& file) {
    const std::size_t slash = file.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

}  // namespace

HResult registerLibrary() {
    const std::string library = thisLibrary();
    if (library.empty()) return hr::Fail;
    std::vector<com::RegistryKey> keys;
    for (const RegistrationKey& k : pageRegistration(library, folderOf(library))) {
        if (typeLibraryWrites(k.key)) continue;
        com::RegistryKey key{k.key, {}};
        for (const RegistrationValue& v : k.values)
            key.values.push_back({v.name == "@" ? "" : v.name, v.data});
        keys.push_back(std::move(key));
    }
    if (const HResult hr = com::writeRegistryKeys(HKEY_CLASSES_ROOT, keys); hr.failed()) return hr;
    std::wstring path = com::widen(library);
    ITypeLib* types = nullptr;
    HRESULT hr = LoadTypeLibEx(path.c_str(), REGKIND_NONE, &types);
    if (SUCCEEDED(hr)) {
        hr = RegisterTypeLib(types, path.data(), nullptr);
        types->Release();
    }
    if (FAILED(hr)) {
        (void)unregisterLibrary();
        return HResult{static_cast<std::int32_t>(hr)};
    }
    // The system's registration writes the library's flags as it loaded them (with "has a disk
    // image"); the registration says what the library declares, as on every system.
    std::vector<com::RegistryKey> flags;
    for (const RegistrationKey& k : pageRegistration(library, folderOf(library)))
        if (k.key.ends_with("\\FLAGS")) flags.push_back({k.key, {{"", k.values.front().data}}});
    if (const HResult written = com::writeRegistryKeys(HKEY_CLASSES_ROOT, flags); written.failed()) {
        (void)unregisterLibrary();
        return written;
    }
    return hr::Ok;
}

HResult unregisterLibrary() {
    (void)UnRegisterTypeLib(com::toSystem(LIBID_Cabinet), 2, 0, 0x409, SYS_WIN32);
    return com::removeRegistryTrees(HKEY_CLASSES_ROOT, pageRegistrationTrees());
}

}  // namespace cab::packaging
