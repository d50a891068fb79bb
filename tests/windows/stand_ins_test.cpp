// Our stand-ins as a station has them: cabinet_components.dll registered with regsvr32, its
// classes created by class identity and by ProgID through the system, called as the page calls them.
#include <windows.h>

#include <objbase.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/automation/conversion.h"
#include "platform/automation/error_info.h"
#include "platform/automation/late_binding.h"
#include "platform/com/com_dispatch.h"
#include "platform/com/guid_bridge.h"
#include "platform/com/registry_keys.h"
#include "platform/com/runtime_client.h"
#include "platform/com/wide.h"
#include "platform/controls/footer_ids.h"
#include "platform/errorlog/error_log_ids.h"
#include "platform/runtime/runtime_service.h"
#include "platform/runtime/variable_access.h"
#include "platform/servers/served_classes.h"
#include "tests/support/scoped_environment.h"

namespace cab {
namespace {

// Registers the built library with regsvr32 before each test and unregisters it afterwards, so the
// tests reach its classes through the registry and COM rather than by linking to them. One test
// compares the registry with the list in servers::standInClasses, then unregisters and looks for
// leftovers. The others create objects, call them through wrappers such as com::ComDispatch, and
// release the raw pointers by hand once the wrappers have gone out of scope. All of them share the
// machine's registration, so each must leave the library registered for TearDown to remove.
const std::string Library = CABINET_BINARY_DIR "\\platform\\cabinet_components.dll";

// Runs regsvr32 as a station engineer does and gives its exit code.
DWORD regsvr32(const std::string& arguments) {
    // The /s switch keeps regsvr32 from showing a message box, which would hold the test up until
    // someone closed it. Callers put the path in quotes themselves, since it may contain spaces.
    std::wstring command = L"regsvr32.exe /s " + com::widen(arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into its command line, so it gets the string's own writable buffer
    // and not a literal. A failed start returns the system error, which the callers' comparison
    // with 0 reports like a failed registration.
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return GetLastError();
    // The wait ends after 60 seconds at the latest. A process still running then yields
    // STILL_ACTIVE (259) as its code, which also counts as failure.
    WaitForSingleObject(process.hProcess, 60000);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

std::string text(const std::variant<std::monostate, std::string, std::uint32_t>& v) {
    return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : "<none>";
}

// The caller owns the returned reference and must release it. A failure is recorded without ending
// the test, so callers check for null before going on.
IUnknown* created(const Guid& clsid) {
    IUnknown* object = nullptr;
    const HRESULT hr = CoCreateInstance(com::toSystem(clsid), nullptr, CLSCTX_INPROC_SERVER, ::IID_IUnknown,
                                        reinterpret_cast<void**>(&object));
    EXPECT_EQ(hr, S_OK) << clsid.toString();
    return object;
}

class StandInsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(com::widen(Library))) << Library;
        ASSERT_EQ(regsvr32("\"" + Library + "\""), 0u);
    }
    void TearDown() override {
        // COM may keep the library loaded after its last object is released; this asks it to
        // unload servers no longer in use before the library is unregistered.
        CoFreeUnusedLibraries();
        EXPECT_EQ(regsvr32("/u \"" + Library + "\""), 0u);
    }
};

TEST_F(StandInsTest, RegisterEveryClassAndRemoveExactlyThoseKeys) {
    for (const servers::ServedClass& c : servers::standInClasses()) {
        SCOPED_TRACE(c.name);
        const std::string key = "CLSID\\" + c.clsid.toString();
        // The empty name reads the key's default value.
        EXPECT_EQ(text(com::readRegistryValue(HKEY_CLASSES_ROOT, key, "")), c.name);
        const std::string server =
            text(com::readRegistryValue(HKEY_CLASSES_ROOT, key + "\\InprocServer32", ""));
        // Compares the files themselves, so a different spelling of the same path still matches.
        EXPECT_TRUE(std::filesystem::equivalent(com::widen(server), com::widen(Library))) << server;
        EXPECT_EQ(text(com::readRegistryValue(HKEY_CLASSES_ROOT, key + "\\InprocServer32", "ThreadingModel")),
                  "Apartment");
        EXPECT_EQ(text(com::readRegistryValue(HKEY_CLASSES_ROOT, c.progId + "\\CLSID", "")),
                  c.clsid.toString());
        // Goes through the system's own lookup as well, from ProgID back to the class identity, as
        // a script creating the object by name would.
        CLSID byName;
        ASSERT_EQ(CLSIDFromProgID(com::widen(c.progId).c_str(), &byName), S_OK) << c.progId;
        EXPECT_EQ(com::fromSystem(byName), c.clsid);
    }
    ASSERT_EQ(regsvr32("/u \"" + Library + "\""), 0u);
    for (const servers::ServedClass& c : servers::standInClasses()) {
        for (const std::string& tree : servers::registrationTrees(c))
            EXPECT_TRUE(
                std::holds_alternative<std::monostate>(com::readRegistryValue(HKEY_CLASSES_ROOT, tree, "")))
                << tree;
    }
    // TearDown expects its unregistering to succeed, so the state SetUp made is restored here.
    ASSERT_EQ(regsvr32("\"" + Library + "\""), 0u) << "registered again for the teardown";
}

TEST_F(StandInsTest, TheErrorLogAndTheFooterAnswerByNameAndByDispatchId) {
    // The folder and the variable are in place before the log object is created, and the folder is
    // removed only after that object is released.
    const std::filesystem::path logs = std::filesystem::temp_directory_path() / "cabinet-stand-ins-log";
    std::filesystem::create_directories(logs);
    test::ScopedEnvironment logFolder("CABINET_LOG_DIR", logs.string().c_str());

    IUnknown* log = created(errlog::CLSID_ErrorLog);
    ASSERT_TRUE(log);
    IDispatch* logDispatch = nullptr;
    // The pointer obtained for IID_ErrorLog is used as an IDispatch, which holds only while that
    // interface derives from IDispatch.
    ASSERT_EQ(
        log->QueryInterface(com::toSystem(errlog::IID_ErrorLog), reinterpret_cast<void**>(&logDispatch)),
        S_OK);
    {
        Ref<Dispatch> ours = makeRef<com::ComDispatch>(logDispatch);
        // These locals are passed by reference, so they have to outlive the call.
        double number = 6;
        std::string description = "Overflow", source = "XOrm_Cabinet", procedure = "Timer_Timer";
        (void)callByName(ours.get(), "ErrMessage", InvokeKind::Method, Variant::refR8(&number),
                         Variant::refText(&description), Variant::refText(&source),
                         Variant::refText(&procedure), Variant::boolean(true));
        (void)callByName(ours.get(), "CloseMe", InvokeKind::Method);
    }
    logDispatch->Release();
    log->Release();

    // Unlike the log, the footer is found by its ProgID, which covers the other way of creating a
    // class.
    CLSID footerClass;
    ASSERT_EQ(CLSIDFromProgID(com::widen(ctl::ProgId_Footer).c_str(), &footerClass), S_OK);
    IUnknown* footer = created(com::fromSystem(footerClass));
    ASSERT_TRUE(footer);
    IDispatch* footerDispatch = nullptr;
    ASSERT_EQ(footer->QueryInterface(::IID_IDispatch, reinterpret_cast<void**>(&footerDispatch)), S_OK);
    {
        Ref<Dispatch> ours = makeRef<com::ComDispatch>(footerDispatch);
        putProperty(ours.get(), ctl::footer::TasteFarbe, "TasteFarbe", Variant::ui1(4),
                    Variant::i4(0x0000FF));
        // The colour was put with the index as a byte by value; it is read back with the same
        // index, 4, as a 16-bit integer by reference. Both forms must reach the same key for
        // 0x0000FF to return.
        std::int16_t key = 4;
        EXPECT_EQ(toLong(getProperty(ours.get(), ctl::footer::TasteFarbeAktuell, "TasteFarbeAktuell",
                                     Variant::refI2(&key)))
                      .value,
                  0x0000FF);
        // The ß also shows that text outside ASCII survives the crossing.
        EXPECT_EQ(ours->typeName(), "Fußzeile");
    }
    footerDispatch->Release();
    footer->Release();
    std::filesystem::remove_all(logs);
}

TEST_F(StandInsTest, TheRuntimesObjectsAnswerEarlyBoundWithTheirErrorInformation) {
    IUnknown* variables = created(rt::CLSID_VariableAccess);
    IUnknown* service = created(rt::CLSID_RuntimeService);
    ASSERT_TRUE(variables && service);
    {
        Ref<rt::VariableAccess> access = com::variableAccessOf(variables);
        ASSERT_TRUE(access);
        Variant value;
        (void)takeErrorInfo();
        // Error information left on the thread was taken just before, so what is found afterwards
        // comes from this call.
        const HResult hr = access->GetValue("parameter<.unknown>", &value);
        EXPECT_TRUE(hr.failed());
        const auto info = takeErrorInfo();
        ASSERT_TRUE(info.has_value()) << "the shell hands its error information on";
        EXPECT_NE(info->description.find("parameter<.unknown>"), std::string::npos) << info->description;

        Ref<rt::RuntimeService> runtime = com::runtimeServiceOf(service);
        ASSERT_TRUE(runtime);
        // The starting values are chosen to reveal writes: valid begins true and must turn false,
        // while 11 and 22 must come back unchanged.
        std::int32_t first = 11, second = 22;
        VariantBool valid = VariantTrue;
        ASSERT_TRUE(runtime->QueryState(1104, 0, &first, &second, &valid).ok());
        EXPECT_EQ(valid, VariantFalse) << "the library's own runtime knows no alarms";
        EXPECT_EQ(first, 11) << "what the runtime has nothing for is left alone";
        EXPECT_EQ(second, 22);
    }
    variables->Release();
    service->Release();
}

}  // namespace
}  // namespace cab
