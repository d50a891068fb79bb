// A host creates the page by its class identity: the registry names the library, the library's
// factory makes the page.
#include <gtest/gtest.h>

#include "packaging/class_ids.h"
#include "platform/framework/user_control.h"
#include "platform/os/class_registry.h"
#include "platform/os/library_loader.h"
#include "tests/packaging/support/page_library.h"
#include "tests/support/station.h"

namespace cab {
namespace {

// Each test gets a fresh station with its line variables defined. The resolver goes onto the one
// ClassRegistry instance the process has, so it must be set before the first create().
class CreationByClass : public ::testing::Test {
  protected:
    void SetUp() override {
        station.defineLineVariables();
        os::ClassRegistry::instance().setResolver(os::registryResolver());
    }

    // Asks for IDispatch and casts down statically. The cast is right only because CLSID_Cabinet
    // names a page; another class id here would need another cast. On failure page becomes null,
    // which also drops whatever reference the caller had in it.
    HResult create(Ref<fw::UserControl>& page) {
        Ref<Dispatch> object;
        const HResult hr = os::createInstance(packaging::CLSID_Cabinet, IID_IDispatch, object);
        page = hr.ok() ? Ref<fw::UserControl>(static_cast<fw::UserControl*>(object.get())) : nullptr;
        return hr;
    }

    test::Station station;
};

TEST_F(CreationByClass, FindsThePageThroughTheRegistryOnceRegistered) {
    test::PageLibrary library;
    Ref<fw::UserControl> page;
    EXPECT_EQ(create(page), hr::ClassNotRegistered);
    ASSERT_EQ(library.registerServer(), hr::Ok);
    ASSERT_EQ(create(page), hr::Ok) << os::lastResolverError();
    EXPECT_EQ(page->typeName(), "Cabinet");
    EXPECT_EQ(page->children().size(), 5u);
    // The page in hand keeps the library busy. create() has already let go of its own reference,
    // so clearing page releases the last one and the answer turns to Ok.
    EXPECT_EQ(library.canUnloadNow(), hr::False);
    page = nullptr;
    EXPECT_EQ(library.canUnloadNow(), hr::Ok);

    ASSERT_EQ(library.unregisterServer(), hr::Ok);
    // The successful creation above must leave nothing behind that still finds the class once its
    // keys are gone.
    EXPECT_EQ(create(page), hr::ClassNotRegistered);
}

TEST_F(CreationByClass, APageAnswersNoMemberOfItsOwn) {
    test::PageLibrary library;
    ASSERT_EQ(library.registerServer(), hr::Ok);
    Ref<fw::UserControl> page;
    ASSERT_EQ(create(page), hr::Ok) << os::lastResolverError();
    // OcxName is a public field of the C++ page, yet it must not be reachable by name either.
    for (const char* name : {"Cabinet", "Timer_Timer", "UserControl_Initialize", "Height", "OcxName", ""}) {
        DispId id = 12345;
        EXPECT_EQ(page->idOfName(name, id), hr::UnknownName) << name;
    }
    Variant result;
    // In automation, id 0 stands for the default member, so this also shows that the page has
    // none.
    EXPECT_EQ(page->invoke(0, InvokeKind::Method, {}, &result, nullptr), hr::MemberNotFound);
}

TEST_F(CreationByClass, AMissingLibraryFileIsSaidSo) {
    test::PageLibrary library;
    ASSERT_EQ(library.registerServer(), hr::Ok);
    // The registration stays and points at nothing, which separates ModuleNotFound from
    // ClassNotRegistered.
    std::filesystem::remove(library.file());
    Ref<fw::UserControl> page;
    EXPECT_EQ(create(page), hr::ModuleNotFound);
    EXPECT_EQ(os::lastResolverError(), library.file().string() + ": no such library file");
}

struct NamedCopy {
    const char* file;
    const char* published;
};

// googletest finds this by argument-dependent lookup and prints the file name instead of the raw
// bytes of the struct.
void PrintTo(const NamedCopy& c, std::ostream* out) {
    *out << c.file;
}

class OwnName : public CreationByClass, public ::testing::WithParamInterface<NamedCopy> {};

TEST_P(OwnName, IsTheBaseNameOfTheFileThePageCameFrom) {
    test::PageLibrary library(GetParam().file);
    ASSERT_EQ(library.registerServer(), hr::Ok);
    Ref<fw::UserControl> page;
    ASSERT_EQ(create(page), hr::Ok) << os::lastResolverError();
    EXPECT_EQ(station.runtime.value("Ch-1.intern<.ocxname>"), Variant::text(GetParam().published));
    EXPECT_TRUE(station.reports().empty());
}

INSTANTIATE_TEST_SUITE_P(Copies, OwnName,
                         ::testing::Values(NamedCopy{"Orm_Cabinet.ocx", "Orm_Cabinet"},
                                           NamedCopy{"Other_Page.ocx", "Other_Page"},
                                           NamedCopy{"page.v2.ocx", "page.v2"}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "page.v2" becomes "page_v2". The published value itself keeps its
                             // dot, since only the last extension is cut off.
                             std::string name = info.param.published;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

}  // namespace
}  // namespace cab
