/*
 * Drives the simulated runtime from both ends: a test prepares or inspects state through the
 * station, and calls the same runtime through two interfaces obtained by class id. Variables,
 * alarm counts and screen requests are checked for what one end sees after the other has acted.
 * The path tests add a project folder on disk and check which names map into it and which are
 * refused.
 */
#include "platform/runtime/simulated_runtime.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/os/class_registry.h"
#include "platform/runtime/runtime_service.h"
#include "platform/runtime/variable_access.h"
#include "tests/support/station.h"

namespace cab {
namespace {

namespace fs = std::filesystem;

class SimulatedRuntimeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(os::createInstance(rt::CLSID_VariableAccess, rt::IID_VariableAccess, variables).ok());
        ASSERT_TRUE(os::createInstance(rt::CLSID_RuntimeService, rt::IID_RuntimeService, service).ok());
    }

    // Declared first, so it exists before SetUp asks for the two objects and is destroyed only
    // after both references are released.
    test::Station station;
    Ref<rt::VariableAccess> variables;
    Ref<rt::RuntimeService> service;
};

TEST_F(SimulatedRuntimeTest, VariablesKeepTheirTypeAndUnknownNamesFail) {
    station.runtime.define("parameter<.aufloesung>", Variant::i2(1024));
    Variant v;
    ASSERT_TRUE(variables->GetValue("parameter<.aufloesung>", &v).ok());
    EXPECT_EQ(v, Variant::i2(1024));

    std::int16_t field = 800;
    // A by-reference argument is read at once: the variable ends up as a plain Integer of 800,
    // while the write log keeps the type as it was passed, I2 with ByRef.
    ASSERT_TRUE(variables->SetValue("parameter<.aufloesung>", Variant::refI2(&field), nullptr).ok());
    EXPECT_EQ(station.runtime.value("parameter<.aufloesung>"), Variant::i2(800));
    ASSERT_EQ(station.runtime.writes().size(), 1u);
    EXPECT_EQ(station.runtime.writes()[0].passedType, vt::I2 | vt::ByRef);

    EXPECT_TRUE(variables->GetValue("parameter<.unknown>", &v).failed());
    EXPECT_TRUE(variables->SetValue("parameter<.unknown>", Variant::i2(1), nullptr).failed());
    // The count is still one, so a write to an unknown name is refused without being logged.
    EXPECT_EQ(station.runtime.writes().size(), 1u);
}

TEST_F(SimulatedRuntimeTest, QueryStateLeavesOutputsAloneWhereTheRuntimeHasNothing) {
    station.runtime.setAlarmCounts(1104, 0, {2, 5, true});
    // The starting values differ from what the runtime could report: valid must turn false for
    // screen 1105, while 7 and 8 must survive. The call itself still succeeds, so a caller has to
    // look at valid before using the counts.
    std::int32_t first = 7, second = 8;
    VariantBool valid = VariantTrue;
    ASSERT_TRUE(service->QueryState(1105, 0, &first, &second, &valid).ok());
    EXPECT_EQ(valid, VariantFalse);
    EXPECT_EQ(first, 7);
    EXPECT_EQ(second, 8);
    ASSERT_TRUE(service->QueryState(1104, 0, &first, &second, &valid).ok());
    EXPECT_EQ(valid, VariantTrue);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 5);
}

TEST_F(SimulatedRuntimeTest, ScreenRequestsAreKeptInOrder) {
    ASSERT_TRUE(service->OpenScreen(1101).ok());
    ASSERT_TRUE(service->OpenScreen(1102).ok());
    EXPECT_EQ(station.runtime.screenRequests(), (std::vector<std::int16_t>{1101, 1102}));
}

class MapPathTest : public SimulatedRuntimeTest {
  protected:
    void SetUp() override {
        SimulatedRuntimeTest::SetUp();
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        root = fs::temp_directory_path() / ("cabinet-mappath-" + std::to_string(::getpid()));
        fs::create_directories(root / "Orm_Cabinet");
        std::ofstream(root / "Orm_Cabinet" / "Orm_Cabinet.ini") << "[Footer]\n";
        fs::create_directories(root.parent_path() / "outside-cabinet");
        std::error_code ec;
        // The link lies inside the root but leads to a folder beside it. Passing an error code
        // avoids an exception where links are not supported, and linked then drops that one case.
        fs::create_symlink(root.parent_path() / "outside-cabinet", root / "escape", ec);
        linked = !ec;
        station.runtime.setProjectFolder(root);
    }
    // Removing the tree deletes the link itself and does not follow it to the outside folder.
    void TearDown() override { fs::remove_all(root); }

    // The path stays empty unless MapPath fills it; a test that cares about failure passes result
    // as well.
    std::string map(const std::string& name, HResult* result = nullptr) {
        std::string path;
        const HResult hr = service->MapPath(name, &path);
        if (result) *result = hr;
        return path;
    }

    fs::path root;
    bool linked = false;  // a system without links in its file system (Wine's) has no way out by one
};

TEST_F(MapPathTest, ResolvesBackslashNamesInsideTheProjectFolderIgnoringLetterCase) {
    EXPECT_EQ(map("Orm_Cabinet\\Orm_Cabinet.ini"), (root / "Orm_Cabinet" / "Orm_Cabinet.ini").string());
    // The answer carries the spelling found on disk, not the caller's, so it also opens on a file
    // system that tells letter case apart.
    EXPECT_EQ(map("orm_cabinet\\ORM_CABINET.INI"), (root / "Orm_Cabinet" / "Orm_Cabinet.ini").string());
    // A file that does not exist still maps; opening it is what fails.
    EXPECT_EQ(map("Standard\\F_Exit_1280.gif"), (root / "Standard" / "F_Exit_1280.gif").string());
}

TEST_F(MapPathTest, RefusesNamesThatLeaveTheProjectFolder) {
    // The second name goes down one folder and up two, ending above the root although it starts
    // inside it. The others are a direct step up, rooted paths in both styles, a drive path and an
    // empty name.
    std::vector<std::string> names{"..\\secret.ini", "Orm_Cabinet\\..\\..\\x", "\\etc\\passwd",
                                   "/etc/passwd",    "C:\\Windows\\win.ini",   ""};
    if (linked) names.push_back("escape\\anything");
    for (const std::string& name : names) {
        HResult hr;
        const std::string path = map(name, &hr);
        EXPECT_TRUE(hr.failed()) << name << " mapped to " << path;
    }
}

}  // namespace
}  // namespace cab
