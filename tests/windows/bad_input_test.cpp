// Orm_Cabinet.ocx under what a station can get wrong: a registry key it cannot write.
#include <windows.h>

#include <sddl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "packaging/class_ids.h"
#include "packaging/registration_table.h"
#include "platform/automation/hresult.h"
#include "platform/com/registry_keys.h"
#include "platform/com/wide.h"

namespace cab {
namespace {

const std::string Library = CABINET_BINARY_DIR "\\packaging\\Orm_Cabinet.ocx";

using Entry = HRESULT(STDAPICALLTYPE*)();

bool keyExists(const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, com::widen(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Subkeys and values of a key.
std::pair<DWORD, DWORD> contentOf(const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, com::widen(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {0, 0};
    DWORD keys = 0, values = 0;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &keys, nullptr, nullptr, &values, nullptr, nullptr,
                     nullptr, nullptr);
    RegCloseKey(key);
    return {keys, values};
}

// A key as an administrator may have locked it: anyone may read and delete it, nobody may set a
// value in it or make a key below it. (The lock is set on the key that exists: a security descriptor
// given at creation is not kept by every system.)
LSTATUS lockKey(const std::string& path) {
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_CLASSES_ROOT, com::widen(path).c_str(), 0, nullptr, 0,
                                     KEY_READ | WRITE_DAC, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) return status;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(D;;0x6;;;WD)(A;;KA;;;WD)", SDDL_REVISION_1,
                                                             &sd, nullptr)) {
        status = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, sd);
        LocalFree(sd);
    } else {
        status = static_cast<LSTATUS>(GetLastError());
    }
    RegCloseKey(key);
    return status;
}

// Every key registration makes, the type library's own key above its version too.
std::vector<std::string> registrationTrees() {
    std::vector<std::string> trees = packaging::pageRegistrationTrees();
    trees.push_back("TypeLib\\" + packaging::LIBID_Cabinet.toString());
    return trees;
}

class Registration : public ::testing::Test {
  protected:
    void SetUp() override {
        module = LoadLibraryW(com::widen(Library).c_str());
        ASSERT_TRUE(module);
        registerServer =
            reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, "DllRegisterServer")));
        unregisterServer =
            reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, "DllUnregisterServer")));
        ASSERT_TRUE(registerServer && unregisterServer);
        ASSERT_EQ(unregisterServer(), S_OK);
    }
    void TearDown() override {
        if (unregisterServer) (void)unregisterServer();
        if (module) FreeLibrary(module);
    }

    HMODULE module = nullptr;
    Entry registerServer = nullptr;
    Entry unregisterServer = nullptr;
};

struct LockedKey {
    const char* name;
    std::string key;
    HRESULT result;
};

void PrintTo(const LockedKey& k, std::ostream* out) {
    *out << k.key;
}

class UnwritableKey : public Registration, public ::testing::WithParamInterface<LockedKey> {
  protected:
    void TearDown() override {
        (void)com::removeRegistryTrees(HKEY_CLASSES_ROOT, made);
        Registration::TearDown();
    }
    // The keys the lock made, outermost first.
    std::vector<std::string> made;
};

TEST_P(UnwritableKey, FailsTheRegistrationAndLeavesNoneOfItsKeys) {
    const LockedKey& locked = GetParam();
    for (std::size_t at = locked.key.find('\\'); made.empty(); at = locked.key.find('\\', at + 1)) {
        const std::string prefix = locked.key.substr(0, at);
        if (!keyExists(prefix)) made.push_back(prefix);
        if (at == std::string::npos) break;
    }
    ASSERT_EQ(lockKey(locked.key), ERROR_SUCCESS);
    EXPECT_EQ(registerServer(), locked.result);
    for (const std::string& tree : registrationTrees()) {
        if (locked.key == tree || locked.key.starts_with(tree + "\\")) {
            // The lock's own keys (when still there): nothing of the registration's in them, nothing
            // below but the lock.
            const auto [keys, values] = contentOf(tree);
            EXPECT_EQ(values, 0u) << tree;
            EXPECT_LE(keys, tree == locked.key ? 0u : 1u) << tree;
        } else {
            EXPECT_FALSE(keyExists(tree)) << tree << " is left";
        }
    }
}

// Each stretch of the registration: its own class keys first, then the system's registration of the
// type library (its key, then the interfaces' keys). Class keys refused fail as the Linux build's
// registry file refused does; the type library's registration fails with the system's own result,
// or, where the system passed over an interface key it could not write, as a refused registry.
INSTANTIATE_TEST_SUITE_P(
    Keys, UnwritableKey,
    ::testing::Values(LockedKey{"ProgId", packaging::ProgId_Cabinet, REGDB_E_WRITEREGDB},
                      LockedKey{"Class", "CLSID\\" + packaging::CLSID_Cabinet.toString(), REGDB_E_WRITEREGDB},
                      LockedKey{"TypeLibrary", "TypeLib\\" + packaging::LIBID_Cabinet.toString() + "\\2.0",
                                E_FAIL},
                      LockedKey{"Interface", "Interface\\" + packaging::DIID_CabinetEvents.toString(),
                                TYPE_E_REGISTRYACCESS}),
    [](const auto& info) { return std::string(info.param.name); });

struct MissingPart {
    const char* name;
    std::vector<std::string> removed;
};

void PrintTo(const MissingPart& m, std::ostream* out) {
    *out << m.name;
}

class PartlyRegistered : public Registration, public ::testing::WithParamInterface<MissingPart> {};

TEST_P(PartlyRegistered, IsUnregisteredWhole) {
    ASSERT_EQ(registerServer(), S_OK);
    ASSERT_EQ(com::removeRegistryTrees(HKEY_CLASSES_ROOT, GetParam().removed), hr::Ok);
    EXPECT_EQ(unregisterServer(), S_OK);
    for (const std::string& tree : registrationTrees()) EXPECT_FALSE(keyExists(tree)) << tree << " is left";
}

INSTANTIATE_TEST_SUITE_P(
    Parts, PartlyRegistered,
    ::testing::Values(MissingPart{"NoProgId", {packaging::ProgId_Cabinet}},
                      MissingPart{"NoClass", {"CLSID\\" + packaging::CLSID_Cabinet.toString()}},
                      MissingPart{"NoTypeLibrary",
                                  {"TypeLib\\" + packaging::LIBID_Cabinet.toString() + "\\2.0"}},
                      MissingPart{"NoInterfaces",
                                  {"Interface\\" + packaging::IID_CabinetInterface.toString(),
                                   "Interface\\" + packaging::DIID_CabinetEvents.toString()}},
                      MissingPart{"OnlyTheInterfaces",
                                  {packaging::ProgId_Cabinet, "CLSID\\" + packaging::CLSID_Cabinet.toString(),
                                   "TypeLib\\" + packaging::LIBID_Cabinet.toString()}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cab
