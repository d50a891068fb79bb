// Orm_Cabinet.ocx as a station has it: registered with regsvr32's entry point, created by a
// container by its class identity, active in place in a window, its children our stand-ins served
// through the system, driven through its ActiveX interfaces.
#include <windows.h>

#include <oleauto.h>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "control/live_pages.h"
#include "host/windows/page_container.h"
#include "host/windows/windows_station.h"
#include "packaging/class_ids.h"
#include "packaging/page_resources.h"
#include "packaging/registration_table.h"
#include "platform/automation/probe.h"
#include "platform/com/guid_bridge.h"
#include "platform/com/registry_keys.h"
#include "platform/com/wide.h"
#include "platform/controls/footer.h"
#include "platform/controls/footer_ids.h"
#include "platform/controls/header.h"
#include "platform/controls/header_ids.h"
#include "tests/support/station.h"

namespace cab {
namespace {

// The macros expand to string literals, so the compiler joins each one with the literal next to it
// into a single path.
const std::string Library = CABINET_BINARY_DIR "\\packaging\\Orm_Cabinet.ocx";
const std::string DemoLine = CABINET_SOURCE_DIR "/examples/demo-line";

std::string valueOf(const std::variant<std::monostate, std::string, std::uint32_t>& v) {
    return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : "<none>";
}

// Paths as the system compares them.
std::string lower(std::string s) {
    // The cast to unsigned char comes first because std::tolower is undefined for negative values,
    // which bytes outside ASCII can be where char is signed.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : s)
        if (c == '/') c = '\\';
    return s;
}

// Matches the whole call name and counts from the last reset of the probe, so a test after one
// particular call compares the counts before and after it.
std::size_t countCalls(std::string_view call) {
    std::size_t n = 0;
    for (const CallRecord& r : Probe::instance().records()) n += r.call() == call;
    return n;
}

// Each test gets its own station with the library freshly registered and the project folder set.
// The container is declared after the station, so it is also destroyed before it.
class PageControlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The probe is one instance shared by all tests, so the records of an earlier test must go
        // before this one counts calls.
        Probe::instance().reset();
        Probe::instance().setRecording(true);
        test::defineLineVariables(station.runtime);
        // This has to be in place before a test creates the page, since the page's start-up
        // already runs at creation.
        station.runtime.setProjectFolder(com::widen(DemoLine));
        station.onMessageBox = [this](const std::string& text, const std::string& title) {
            boxes.push_back(title + ": " + text);
        };
        std::string error;
        ASSERT_EQ(station.registerLibrary(Library, error), hr::Ok) << error;
    }
    void TearDown() override {
        // Closing comes before the probe's reset, so that calls made while the page goes away are
        // wiped too, and while the station is still alive.
        container.close();
        Probe::instance().reset();
    }

    using CanUnload = HRESULT(STDAPICALLTYPE*)();
    // The library as the system loaded it for the container.
    [[nodiscard]] HRESULT canUnloadNow() const {
        // GetModuleHandleW adds no reference, so asking does not itself keep the library loaded. A
        // library that is not loaded counts as unloadable, and E_FAIL marks a missing entry point
        // apart from both real answers.
        HMODULE loaded = GetModuleHandleW(L"Orm_Cabinet.ocx");
        if (!loaded) return S_OK;
        auto entry = reinterpret_cast<CanUnload>(GetProcAddress(loaded, "DllCanUnloadNow"));
        return entry ? entry() : E_FAIL;
    }

    host::WindowsStation station;
    host::PageContainer container;
    std::vector<std::string> boxes;
};

TEST_F(PageControlTest, RegistersExactlyTheKeysOfItsRegistrationAndUnregistersThem) {
    char path[MAX_PATH];
    const auto module = LoadLibraryW(com::widen(Library).c_str());
    ASSERT_TRUE(module);
    // The expected entries are built from the path the loader reports for the module. With
    // "C:\b\packaging\Orm_Cabinet.ocx" the folder becomes "C:\b\packaging", without a closing
    // separator.
    GetModuleFileNameA(module, path, MAX_PATH);
    const std::string library = path;
    const std::string folder = library.substr(0, library.find_last_of("\\/"));
    for (const packaging::RegistrationKey& k : packaging::pageRegistration(library, folder)) {
        for (const packaging::RegistrationValue& v : k.values) {
            // The table writes "@" for a value that the registry knows under another name, so the
            // name is translated before the read.
            std::string got =
                valueOf(com::readRegistryValue(HKEY_CLASSES_ROOT, k.key, v.name == "@" ? "" : v.name));
            std::string want = v.data;
            // The system writes paths in its own case and with its own separators.
            if (k.key.ends_with("InprocServer32") || k.key.ends_with("win32") || k.key.ends_with("HELPDIR") ||
                k.key.ends_with("ToolboxBitmap32")) {
                EXPECT_EQ(lower(got), lower(want)) << k.key;
            } else {
                EXPECT_EQ(got, want) << k.key << " " << v.name;
            }
        }
    }
    using Unregister = HRESULT(STDAPICALLTYPE*)();
    auto unregister = reinterpret_cast<Unregister>(GetProcAddress(module, "DllUnregisterServer"));
    ASSERT_TRUE(unregister);
    // Later tests do not suffer from this, because SetUp registers the library again before each
    // one.
    ASSERT_EQ(unregister(), S_OK);
    for (const std::string& tree : packaging::pageRegistrationTrees()) {
        HKEY key = nullptr;
        EXPECT_NE(RegOpenKeyExW(HKEY_CLASSES_ROOT, com::widen(tree).c_str(), 0, KEY_READ, &key),
                  ERROR_SUCCESS)
            << tree << " is left";
        if (key) RegCloseKey(key);
    }
    // The module is let go only here because the unregister pointer leads into its code.
    FreeLibrary(module);
}

TEST_F(PageControlTest, TheRegisteredTypeLibraryIsTheOneDescription) {
    const os::TypeLibrary described = packaging::pageTypeLibrary();
    ITypeLib* lib = nullptr;
    // LoadRegTypeLib finds the library through the registry and may accept a higher minor version
    // than the one asked for, so the minor number is compared below as well.
    ASSERT_EQ(LoadRegTypeLib(com::toSystem(packaging::LIBID_Cabinet), 2, 0, 0x409, &lib), S_OK);
    TLIBATTR* attr = nullptr;
    ASSERT_EQ(lib->GetLibAttr(&attr), S_OK);
    EXPECT_EQ(attr->lcid, described.lcid);
    EXPECT_EQ(attr->syskind, SYS_WIN32);
    EXPECT_EQ(attr->wMajorVerNum, described.major);
    EXPECT_EQ(attr->wMinorVerNum, described.minor);
    // The system sets LIBFLAG_FHASDISKIMAGE itself for a library that exists on disk, so it is
    // masked out before the comparison.
    EXPECT_EQ(attr->wLibFlags & ~LIBFLAG_FHASDISKIMAGE, described.flags);
    lib->ReleaseTLibAttr(attr);
    BSTR name = nullptr, help = nullptr;
    // Index -1 asks for the texts of the library itself instead of one of its types. The caller
    // owns both strings and frees them.
    ASSERT_EQ(lib->GetDocumentation(-1, &name, &help, nullptr, nullptr), S_OK);
    EXPECT_EQ(com::narrow(name), described.name);
    EXPECT_EQ(com::narrow(help), described.helpString);
    SysFreeString(name);
    SysFreeString(help);
    EXPECT_EQ(lib->GetTypeInfoCount(), described.types.size());
    for (const os::TypeDescription& t : described.types) {
        SCOPED_TRACE(t.name);
        ITypeInfo* info = nullptr;
        ASSERT_EQ(lib->GetTypeInfoOfGuid(com::toSystem(t.guid), &info), S_OK);
        // A dual interface is found as its dispatch view; its own half is the one described.
        if (t.flags & os::typeflag::Dual) {
            HREFTYPE own = 0;
            ITypeInfo* half = nullptr;
            // Index -1 leads from the dispatch view of a dual interface to its other half. That
            // half is fetched before the first view is released, and from then on info holds the
            // only reference to free.
            ASSERT_EQ(info->GetRefTypeOfImplType(-1, &own), S_OK);
            ASSERT_EQ(info->GetRefTypeInfo(own, &half), S_OK);
            info->Release();
            info = half;
        }
        TYPEATTR* type = nullptr;
        ASSERT_EQ(info->GetTypeAttr(&type), S_OK);
        EXPECT_EQ(static_cast<int>(type->typekind), static_cast<int>(t.kind));
        EXPECT_EQ(type->wTypeFlags, t.flags);
        // No member of its own: a dual interface shows IDispatch's seven, a dispinterface none.
        EXPECT_EQ(type->cVars, 0);
        if (t.kind == os::TypeKind::CoClass) EXPECT_EQ(type->cImplTypes, t.implemented.size());
        info->ReleaseTypeAttr(type);
        info->Release();
    }
    lib->Release();
}

TEST_F(PageControlTest, AContainerCreatesItByClassActivatesItAndReleasesEverything) {
    EXPECT_EQ(canUnloadNow(), S_OK);
    ASSERT_EQ(container.create(packaging::CLSID_Cabinet), hr::Ok);
    // Start-up ran at creation: the page published its own name.
    EXPECT_EQ(station.runtime.value("Ch-1.intern<.ocxname>")->text(), "Orm_Cabinet");
    EXPECT_EQ(canUnloadNow(), S_FALSE) << "a page lives";

    ASSERT_EQ(container.show(), hr::Ok);
    HWND page = container.pageWindow();
    ASSERT_TRUE(page) << "active in place, in a window of its own";
    EXPECT_EQ(GetParent(page), container.frame());
    RECT client{};
    GetClientRect(page, &client);
    EXPECT_EQ(client.right, 1280);
    EXPECT_EQ(client.bottom, 1024);
    EXPECT_GE(countCalls("Timer.Enabled"), 1u) << "set-up ran at Show and started the timer";
    EXPECT_TRUE(container.childWindow("Fußzeile")) << "the footer is active in place inside the page";

    // Whatever size the host asks for, the page keeps its own.
    ASSERT_EQ(container.resize(5000, 3000), hr::Ok);
    const RECT asked = container.requestedPlace();
    EXPECT_EQ(asked.right - asked.left, 1280);
    EXPECT_EQ(asked.bottom - asked.top, 1024);
    GetClientRect(page, &client);
    EXPECT_EQ(client.right, 1280);

    // Showing the page may already have drawn, so the count before the paint is the baseline.
    const std::size_t draws = countCalls("VWAlarmInfo.Draw");
    ASSERT_EQ(container.paint(), hr::Ok);
    EXPECT_EQ(countCalls("VWAlarmInfo.Draw"), draws + 1) << "a paint makes exactly one Draw call";

    container.close();
    EXPECT_EQ(container.siteReferences(), 0u) << "the page let go of its site";
    EXPECT_EQ(cab::servers::standInClasses().size(), 7u);
    EXPECT_EQ(canUnloadNow(), S_OK) << "no page and no lock is left";
}

TEST_F(PageControlTest, ALockOnTheClassObjectKeepsTheLibraryUntilItIsLifted) {
    IClassFactory* factory = nullptr;
    ASSERT_EQ(CoGetClassObject(com::toSystem(packaging::CLSID_Cabinet), CLSCTX_INPROC_SERVER, nullptr,
                               ::IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    ASSERT_EQ(factory->LockServer(TRUE), S_OK);
    // The factory is released at once, so that the S_FALSE below comes from the lock and not from
    // a class object still held.
    factory->Release();
    EXPECT_EQ(canUnloadNow(), S_FALSE) << "locked, with no page";
    ASSERT_EQ(CoGetClassObject(com::toSystem(packaging::CLSID_Cabinet), CLSCTX_INPROC_SERVER, nullptr,
                               ::IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    // An outer object together with IID_IUnknown is the valid form of an aggregation request, so
    // the null result pointer is the only reason for E_POINTER here. It must be noticed before
    // aggregation is refused, as the next call is.
    EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(factory), ::IID_IUnknown, nullptr),
              E_POINTER);
    IUnknown* made = nullptr;
    EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(factory), ::IID_IUnknown,
                                      reinterpret_cast<void**>(&made)),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(made, nullptr);
    // Every LockServer(TRUE) needs its LockServer(FALSE), even through another factory pointer;
    // otherwise the library would stay locked in this process.
    ASSERT_EQ(factory->LockServer(FALSE), S_OK);
    factory->Release();
    EXPECT_EQ(canUnloadNow(), S_OK) << "the lock lifted";
}

TEST_F(PageControlTest, AClickOnTheFootersWindowReachesTheKeyHandler) {
    ASSERT_EQ(container.create(packaging::CLSID_Cabinet), hr::Ok);
    ASSERT_EQ(container.show(), hr::Ok);
    // The header's events switch the keys 1 and 2 on.
    auto* header = dynamic_cast<ctl::Header*>(station.madeLast(ctl::CLSID_Header));
    ASSERT_TRUE(header);
    header->raiseEventsPresent();
    auto* footer = dynamic_cast<ctl::Footer*>(station.madeLast(ctl::CLSID_Footer));
    ASSERT_TRUE(footer);
    // Checked before the click, so that a key still switched off is not mistaken for a click that
    // got lost.
    ASSERT_TRUE(footer->key(2).enabled);

    HWND keys = container.childWindow("Fußzeile");
    ASSERT_TRUE(keys);
    RECT r{};
    GetClientRect(keys, &r);
    // The keys share the width equally, so the middle of key 2 lies one and a half key widths from
    // the left. With 10 keys on 1000 pixels this gives 3000 / 20 = 150, halfway between 100 and
    // 200.
    const int x = r.right * 3 / (2 * ctl::Footer::KeyCount);  // the middle of key 2
    // SendMessageW returns only after the window has handled the message, so the request can be
    // checked right away without running a message loop. The position is relative to the footer's
    // own client area.
    SendMessageW(keys, WM_LBUTTONUP, 0, MAKELPARAM(x, r.bottom / 2));
    ASSERT_EQ(station.runtime.screenRequests(), (std::vector<std::int16_t>{1102}))
        << "key 2 opens screen 1102";
}

}  // namespace
}  // namespace cab
