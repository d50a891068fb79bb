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

bool typeLibraryKeysPresent(const std::string& library) {
    for (const RegistrationKey& k : pageRegistration(library, folderOf(library))) {
        if (!typeLibraryWrites(k.key)) continue;
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, com::widen(k.key).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
    }
    return true;
}

void removeIfEmpty(const std::string& path) {
    const std::wstring wide = com::widen(path);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, wide.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    DWORD keys = 0, values = 0;
    const LSTATUS status = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &keys, nullptr, nullptr, &values,
                                            nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    if (status == ERROR_SUCCESS && keys == 0 && values == 0) RegDeleteKeyW(HKEY_CLASSES_ROOT, wide.c_str());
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
    // A system may pass over a key it could not write and still answer success: what it was to
    // write is looked for, and a registration without it fails as a refused one does.
    if (SUCCEEDED(hr) && !typeLibraryKeysPresent(library)) hr = TYPE_E_REGISTRYACCESS;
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
    const HResult removed = com::removeRegistryTrees(HKEY_CLASSES_ROOT, pageRegistrationTrees());
    // The type library's own key goes with its last version, as the system's unregistration takes it
    // when it finds its registration whole.
    removeIfEmpty("TypeLib\\" + LIBID_Cabinet.toString());
    return removed;
}

}  // namespace cab::packaging
