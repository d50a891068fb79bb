// Orm_Cabinet.ocx under what a station can get wrong: a child whose class the system cannot make, a
// container that sites the page late or never, a child whose events cannot be connected, a registry
// key that cannot be written.
#include <windows.h>

#include <ocidl.h>
#include <olectl.h>
#include <oleidl.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/windows/container_site.h"
#include "host/windows/page_container.h"
#include "host/windows/windows_station.h"
#include "packaging/class_ids.h"
#include "packaging/registration_table.h"
#include "platform/automation/hresult.h"
#include "platform/automation/probe.h"
#include "platform/com/guid_bridge.h"
#include "platform/com/registry_keys.h"
#include "platform/com/wide.h"
#include "platform/controls/footer.h"
#include "platform/controls/footer_ids.h"
#include "platform/controls/header.h"
#include "platform/controls/header_ids.h"
#include "platform/errorlog/error_log.h"
#include "tests/support/station.h"

namespace cab {
namespace {

const std::string Library = CABINET_BINARY_DIR "\\packaging\\Orm_Cabinet.ocx";
const std::string DemoLine = CABINET_SOURCE_DIR "/examples/demo-line";
const double ClassNotRegistered = static_cast<std::int32_t>(REGDB_E_CLASSNOTREG);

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

std::vector<CallRecord> recordsOf(std::string_view call) {
    std::vector<CallRecord> out;
    for (CallRecord& r : Probe::instance().records())
        if (r.call() == call) out.push_back(std::move(r));
    return out;
}

std::vector<std::pair<std::string, double>> reported() {
    std::vector<std::pair<std::string, double>> out;
    for (const errlog::Report& r : errlog::ErrorLogBook::instance().reports())
        out.emplace_back(r.procedure, r.number);
    return out;
}

// A station with the page library registered, our stand-ins served to the system, the line's
// variables defined, and a container for the page.
class PageUnderBadInput : public ::testing::Test {
  protected:
    void SetUp() override {
        Probe::instance().reset();
        Probe::instance().setRecording(true);
        errlog::ErrorLogBook::instance().clear();
        test::defineLineVariables(station.runtime);
        station.runtime.setProjectFolder(com::widen(DemoLine));
        std::string error;
        ASSERT_EQ(station.registerLibrary(Library, error), hr::Ok) << error;
        frame = CreateWindowExW(0, L"STATIC", L"late container", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                                1400, 1150, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(frame);
    }
    void TearDown() override {
        container.close();
        if (frame) DestroyWindow(frame);
        Probe::instance().reset();
    }

    // The library as the system loaded it for the page.
    [[nodiscard]] static HRESULT canUnloadNow() {
        HMODULE loaded = GetModuleHandleW(L"Orm_Cabinet.ocx");
        if (!loaded) return S_OK;
        auto entry =
            reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(loaded, "DllCanUnloadNow")));
        return entry ? entry() : E_FAIL;
    }
    // The page made by its class as a container makes it, with nothing given to it yet.
    [[nodiscard]] static IOleObject* createdPage() {
        IOleObject* page = nullptr;
        const HRESULT hr =
            CoCreateInstance(com::toSystem(packaging::CLSID_Cabinet), nullptr, CLSCTX_INPROC_SERVER,
                             ::IID_IOleObject, reinterpret_cast<void**>(&page));
        EXPECT_EQ(hr, S_OK);
        return page;
    }
    // The page's Terminate ran: it stops the timer, the last thing the page does with it.
    [[nodiscard]] static bool terminated() {
        const auto timer = recordsOf("Timer.Enabled");
        return !timer.empty() && timer.back().args.back().value == "false";
    }

    host::WindowsStation station;
    host::PageContainer container;
    HWND frame = nullptr;
};

// How a station's system may fail to make the header: its ProgID is not registered, or it names a
// class that nobody serves.
struct UnmadeChild {
    const char* name;
    const char* progIdClass;  // what the ProgID names; null: no ProgID at all
};

void PrintTo(const UnmadeChild& c, std::ostream* out) {
    *out << c.name;
}

class ChildNotMade : public PageUnderBadInput, public ::testing::WithParamInterface<UnmadeChild> {};

TEST_P(ChildNotMade, LeavesItsPlaceAndTheRestOfThePageComesUpAndGoes) {
    const std::vector<std::string> progId{ctl::ProgId_Header};
    if (const char* other = GetParam().progIdClass)
        ASSERT_EQ(
            com::writeRegistryKeys(HKEY_CLASSES_ROOT,
                                   std::vector<com::RegistryKey>{{progId[0] + "\\CLSID", {{"", other}}}}),
            hr::Ok);
    else
        ASSERT_EQ(com::removeRegistryTrees(HKEY_CLASSES_ROOT, progId), hr::Ok);

    ASSERT_EQ(container.create(packaging::CLSID_Cabinet), hr::Ok);
    ASSERT_EQ(container.show(), hr::Ok);
    ASSERT_TRUE(container.pageWindow());
    EXPECT_FALSE(station.madeLast(ctl::CLSID_Header));
    // Start-up places the header: each of those calls fails as the system's creation of it did.
    EXPECT_EQ(reported(), (std::vector<std::pair<std::string, double>>{{"PosObjekt", ClassNotRegistered},
                                                                       {"PosObjekt", ClassNotRegistered}}));
    EXPECT_EQ(errlog::ErrorLogBook::instance().reports().front().description, "Class not registered");

    // The footer came up, in its window, its key presses reaching the page.
    Ref<Dispatch> footerObject(station.madeLast(ctl::CLSID_Footer));
    auto* footer = dynamic_cast<ctl::Footer*>(footerObject.get());
    ASSERT_TRUE(footer);
    HWND keys = container.childWindow("Fußzeile");
    ASSERT_TRUE(keys);
    footer->key(2).enabled = true;
    RECT r{};
    GetClientRect(keys, &r);
    SendMessageW(keys, WM_LBUTTONUP, 0, MAKELPARAM(r.right * 3 / (2 * ctl::Footer::KeyCount), r.bottom / 2));
    EXPECT_EQ(station.runtime.screenRequests(), (std::vector<std::int16_t>{1102}));

    container.close();
    EXPECT_EQ(container.siteReferences(), 0u);
    EXPECT_EQ(footerObject->refCount(), 1u) << "the page let go of its footer";
    EXPECT_EQ(errlog::ErrorLogBook::instance().objectsAlive(), 0);
    EXPECT_EQ(canUnloadNow(), S_OK);
}

INSTANTIATE_TEST_SUITE_P(Ways, ChildNotMade,
                         ::testing::Values(UnmadeChild{"NoProgId", nullptr},
                                           UnmadeChild{"ClassNotServed",
                                                       "{0BADC0DE-0000-4000-8000-000000000020}"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PageUnderBadInput, NeverSitedItFailsWhatNeedsASiteAndTerminatesAtItsLastRelease) {
    IOleObject* page = createdPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(station.runtime.value("Ch-1.intern<.ocxname>")->text(), "Orm_Cabinet") << "start-up ran";
    RECT place{0, 0, 100, 100};
    for (LONG verb : {OLEIVERB_PRIMARY, OLEIVERB_SHOW, OLEIVERB_INPLACEACTIVATE, OLEIVERB_UIACTIVATE})
        EXPECT_EQ(page->DoVerb(verb, nullptr, nullptr, 0, frame, &place), E_UNEXPECTED) << verb;
    EXPECT_EQ(page->DoVerb(OLEIVERB_HIDE, nullptr, nullptr, 0, frame, &place), S_OK) << "nothing to hide";
    IOleInPlaceObject* inPlace = nullptr;
    ASSERT_EQ(page->QueryInterface(::IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)), S_OK);
    HWND window = frame;
    EXPECT_EQ(inPlace->GetWindow(&window), E_FAIL);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(inPlace->InPlaceDeactivate(), S_OK);
    inPlace->Release();
    EXPECT_TRUE(recordsOf("VWAlarmInfo.Start").empty()) << "never shown";

    EXPECT_FALSE(terminated());
    EXPECT_EQ(page->Release(), 0u);
    EXPECT_TRUE(terminated());
    EXPECT_EQ(canUnloadNow(), S_OK);
}

TEST_F(PageUnderBadInput, SitedAfterItsFirstCallsItActivatesOnceAndLetsGoOfTheSite) {
    IOleObject* page = createdPage();
    ASSERT_TRUE(page);
    RECT place{0, 0, 100, 100};
    EXPECT_EQ(page->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, frame, &place), E_UNEXPECTED);
    // What needs no site answers before there is one.
    SIZEL extent{};
    EXPECT_EQ(page->GetExtent(DVASPECT_CONTENT, &extent), S_OK);
    EXPECT_EQ(extent.cx, 33867);
    EXPECT_EQ(extent.cy, 27093);

    // The container's own site, given when the test pleases; the test holds its first reference.
    auto* site = new host::ContainerSite(frame);
    ASSERT_EQ(page->SetClientSite(site), S_OK);
    ASSERT_EQ(page->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, frame, &place), S_OK);
    EXPECT_EQ(page->DoVerb(OLEIVERB_SHOW, nullptr, nullptr, 0, frame, &place), S_OK);
    IOleInPlaceObject* inPlace = nullptr;
    ASSERT_EQ(page->QueryInterface(::IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)), S_OK);
    HWND window = nullptr;
    EXPECT_EQ(inPlace->GetWindow(&window), S_OK);
    inPlace->Release();
    EXPECT_EQ(GetParent(window), frame);
    EXPECT_EQ(recordsOf("VWAlarmInfo.Start").size(), 1u) << "shown once, when it became visible";

    // Let go of while active, without a Close, as a container that ends abruptly does.
    EXPECT_EQ(page->Release(), 0u);
    EXPECT_TRUE(terminated());
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(site->references(), 1u) << "the page let go of the site";
    site->Release();
    EXPECT_EQ(canUnloadNow(), S_OK);
}

// A child whose events cannot be connected: where its connection fails and with what.
struct FailedConnection {
    const char* call;
    HRESULT result;
};

void PrintTo(const FailedConnection& c, std::ostream* out) {
    *out << c.call;
}

class EventsNotConnected : public PageUnderBadInput,
                           public ::testing::WithParamInterface<FailedConnection> {};

TEST_P(EventsNotConnected, ThePageGoesOnWithoutThemAndReleasesEverything) {
    Probe::instance().failCall(
        FaultRule{GetParam().call, std::nullopt, static_cast<std::int32_t>(GetParam().result), -1});
    ASSERT_EQ(container.create(packaging::CLSID_Cabinet), hr::Ok);
    ASSERT_EQ(container.show(), hr::Ok);
    Ref<Dispatch> headerObject(station.madeLast(ctl::CLSID_Header));
    auto* header = dynamic_cast<ctl::Header*>(headerObject.get());
    ASSERT_TRUE(header);
    EXPECT_EQ(header->sinkCount(), 0u);
    EXPECT_TRUE(reported().empty()) << "a connection is the framework's, not a statement of the page";

    auto* footer = dynamic_cast<ctl::Footer*>(station.madeLast(ctl::CLSID_Footer));
    ASSERT_TRUE(footer);
    header->raiseEventsPresent();
    EXPECT_FALSE(footer->key(2).enabled) << "the header's events do not reach the page";
    // The footer's still do.
    footer->key(2).enabled = true;
    EXPECT_TRUE(footer->press(2));
    EXPECT_EQ(station.runtime.screenRequests(), (std::vector<std::int16_t>{1102}));

    container.close();
    EXPECT_EQ(container.siteReferences(), 0u);
    EXPECT_EQ(headerObject->refCount(), 1u) << "the page let go of its header";
    EXPECT_EQ(canUnloadNow(), S_OK);
}

INSTANTIATE_TEST_SUITE_P(Calls, EventsNotConnected,
                         ::testing::Values(FailedConnection{"Header.FindConnectionPoint",
                                                            CONNECT_E_NOCONNECTION},
                                           FailedConnection{"Header.Advise", CONNECT_E_ADVISELIMIT}),
                         [](const auto& info) {
                             const std::string call = info.param.call;
                             return call.substr(call.find('.') + 1);
                         });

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
