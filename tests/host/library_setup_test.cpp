/*
 * Checks that the page library gets into the registry and that a station can then create its page
 * from it. Each test works on a PageLibraryCopy, which supplies both the library file and the
 * registry text that is compared. The first tests call ensureRegistered directly; the station
 * tests reach registration through start-up.
 */
#include "host/library_setup.h"

#include <gtest/gtest.h>

#include "host/station.h"
#include "platform/os/library_loader.h"
#include "tests/host/support/page_library_copy.h"

namespace cab::host {
namespace {

TEST(LibrarySetup, RegistersTheLibraryOnceAndLeavesItSoAfterwards) {
    test::PageLibraryCopy copy;
    std::string error;
    ASSERT_EQ(ensureRegistered(copy.file(), error), hr::Ok) << error;
    const std::string once = copy.registryText();
    EXPECT_NE(once.find("@=\"" + copy.file().string() + "\""), std::string::npos) << once;
    ASSERT_EQ(ensureRegistered(copy.file(), error), hr::Ok) << error;
    // Registering again must leave the text exactly as it was, with no second entry.
    EXPECT_EQ(copy.registryText(), once);
}

TEST(LibrarySetup, AMissingLibraryIsNotRegistered) {
    test::PageLibraryCopy copy;
    std::string error;
    EXPECT_EQ(ensureRegistered(copy.folder().path() / "gone.ocx", error), hr::ModuleNotFound);
    EXPECT_EQ(copy.registryText(), "");
}

TEST(StationStartUp, RegistersThePageLibraryAndCreatesThePageThroughTheRegistry) {
    test::PageLibraryCopy copy;
    Station station;
    // The page writes its own file name into this variable at start-up, so it must exist before
    // createPage.
    station.runtime.define("Ch-1.intern<.ocxname>", Variant::text(""));
    Ref<fw::UserControl> page;
    ASSERT_EQ(station.createPage(page), hr::Ok) << os::lastResolverError();
    EXPECT_EQ(page->typeName(), "Cabinet");
    EXPECT_NE(copy.registryText().find(copy.file().string()), std::string::npos);
    // The page came from the copy: it is named after that file.
    EXPECT_EQ(station.runtime.value("Ch-1.intern<.ocxname>"), Variant::text("Orm_Cabinet"));
}

TEST(StationStartUp, WithoutItsLibraryThePageCannotBeCreated) {
    test::PageLibraryCopy copy;
    // The file goes before the station starts, so start-up has nothing to register and the class
    // lookup fails.
    std::filesystem::remove(copy.file());
    Station station;
    Ref<fw::UserControl> page;
    EXPECT_EQ(station.createPage(page), hr::ClassNotRegistered);
    EXPECT_FALSE(page);
    EXPECT_NE(os::lastResolverError().find("names no library"), std::string::npos) << os::lastResolverError();
}

}  // namespace
}  // namespace cab::host
