// The page library's class factory and lifetime, through its own entry points.
#include <gtest/gtest.h>

#include "packaging/class_ids.h"
#include "platform/controls/footer.h"
#include "platform/framework/user_control.h"
#include "tests/packaging/support/page_library.h"
#include "tests/support/station.h"

namespace cab {
namespace {

// Stands for an id the library does not know, both as a class id and, in the aggregation test, as
// an interface id.
const Guid OtherClass = Guid::of("{0BADC0DE-0000-4000-8000-000000000002}");

// Members are destroyed in reverse order, so the library goes before the station it was built
// after. Keep the station declared first.
class ClassFactory : public ::testing::Test {
  protected:
    void SetUp() override { station.defineLineVariables(); }

    test::Station station;
    test::PageLibrary library;
};

TEST_F(ClassFactory, IsHandedOutForThePageAndForNoOtherClass) {
    struct Case {
        const char* name;
        Guid clsid;
        Guid iid;
        HResult result;
    };
    const Case cases[] = {
        {"Factory", packaging::CLSID_Cabinet, os::IID_ClassFactory, hr::Ok},
        {"Unknown", packaging::CLSID_Cabinet, IID_IUnknown, hr::Ok},
        {"OtherClass", OtherClass, os::IID_ClassFactory, hr::ClassNotAvailable},
        {"NotAFactoryInterface", packaging::CLSID_Cabinet, IID_IDispatch, hr::NoInterface},
    };
    for (const Case& c : cases) {
        // Starts as a non-null junk value, so the refused rows pass only if the call itself clears
        // the pointer.
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(library.getClassObject(c.clsid, c.iid, &out), c.result) << c.name;
        EXPECT_EQ(out != nullptr, c.result.ok()) << c.name;
        // Each successful call hands over a reference that must be given back. The Unknown row
        // goes through the same cast, which relies on both interfaces sharing one address.
        if (out) static_cast<Unknown*>(static_cast<os::ClassFactory*>(out))->release();
    }
    // Class and interface are both valid here, so the null out pointer is the only reason left to
    // refuse.
    EXPECT_EQ(library.getClassObject(packaging::CLSID_Cabinet, os::IID_ClassFactory, nullptr), hr::Pointer);
}

TEST_F(ClassFactory, MakesPagesAndRefusesAggregation) {
    const Ref<os::ClassFactory> factory = library.factory();
    void* out = reinterpret_cast<void*>(1);
    // Any non-null outer object asks for aggregation; the factory merely serves as one that is at
    // hand.
    EXPECT_EQ(factory->createInstance(factory.get(), IID_IUnknown, &out), hr::NoAggregation);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(factory->createInstance(nullptr, OtherClass, &out), hr::NoInterface);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(factory->createInstance(nullptr, IID_IDispatch, nullptr), hr::Pointer);

    ASSERT_EQ(factory->createInstance(nullptr, fw::IID_HostedControl, &out), hr::Ok);
    // A void pointer must be cast back to the interface that was asked for before any further
    // cast, or the address may be wrong.
    auto* hosted = static_cast<fw::HostedControl*>(out);
    EXPECT_EQ(hosted->show(), hr::Ok);
    EXPECT_EQ(hosted->terminate(), hr::Ok);
    // The host's view of the same object, and the one reference the factory handed out.
    auto* page = static_cast<fw::UserControl*>(hosted);
    // Showing and terminating must leave no extra reference behind, and the children are still
    // there after terminate.
    EXPECT_EQ(page->refCount(), 1u);
    EXPECT_EQ(page->children().size(), 5u);
    page->release();
}

TEST_F(ClassFactory, TheLibraryMayGoOnlyWhenNoPageAndNoLockIsLeft) {
    EXPECT_EQ(library.canUnloadNow(), hr::Ok);
    Ref<os::ClassFactory> factory = library.factory();
    EXPECT_EQ(library.canUnloadNow(), hr::Ok);  // a factory alone holds nothing

    Ref<Dispatch> first, second;
    void* out = nullptr;
    ASSERT_EQ(factory->createInstance(nullptr, IID_IDispatch, &out), hr::Ok);
    // Adopting takes over the reference from createInstance without adding one, so clearing the
    // Ref later destroys the page.
    first = Ref<Dispatch>::adopt(static_cast<Dispatch*>(out));
    ASSERT_EQ(factory->createInstance(nullptr, IID_IDispatch, &out), hr::Ok);
    second = Ref<Dispatch>::adopt(static_cast<Dispatch*>(out));
    EXPECT_EQ(library.canUnloadNow(), hr::False);
    // Two pages show that the library counts them: dropping one leaves 1, and only the second drop
    // reaches 0.
    first = nullptr;
    EXPECT_EQ(library.canUnloadNow(), hr::False);
    second = nullptr;
    EXPECT_EQ(library.canUnloadNow(), hr::Ok);

    EXPECT_EQ(factory->lockServer(true), hr::Ok);
    EXPECT_EQ(factory->lockServer(true), hr::Ok);
    factory = nullptr;  // the locks outlive the factory that took them
    EXPECT_EQ(library.canUnloadNow(), hr::False);
    // A new factory can undo the old one's locks because the count belongs to the library: 2 falls
    // to 1, still held, then to 0.
    factory = library.factory();
    EXPECT_EQ(factory->lockServer(false), hr::Ok);
    EXPECT_EQ(library.canUnloadNow(), hr::False);
    EXPECT_EQ(factory->lockServer(false), hr::Ok);
    EXPECT_EQ(library.canUnloadNow(), hr::Ok);
    // An unlock without a lock is refused and changes nothing.
    EXPECT_EQ(factory->lockServer(false), hr::Fail);
    // Had the refused unlock taken the count to -1, this lock would only bring it to 0 and the
    // library would wrongly report that it may go.
    EXPECT_EQ(factory->lockServer(true), hr::Ok);
    EXPECT_EQ(library.canUnloadNow(), hr::False);
    EXPECT_EQ(factory->lockServer(false), hr::Ok);
    EXPECT_EQ(library.canUnloadNow(), hr::Ok);
}

TEST_F(ClassFactory, APageWithoutAChildItCannotMakeComesUpAndLeavesNothingBehind) {
    // Must come before the page is made, since the page creates its children while it is being
    // built.
    os::ClassRegistry::instance().revoke(ctl::CLSID_Footer);
    const Ref<os::ClassFactory> factory = library.factory();
    void* out = nullptr;
    ASSERT_EQ(factory->createInstance(nullptr, IID_IDispatch, &out), hr::Ok);
    auto* page = static_cast<fw::UserControl*>(static_cast<Dispatch*>(out));
    EXPECT_EQ(page->children().size(), 5u) << "the footer's place is kept";
    EXPECT_EQ(library.canUnloadNow(), hr::False);
    page->release();
    // The child that could not be made must not leave a count behind that keeps the library
    // loaded.
    EXPECT_EQ(library.canUnloadNow(), hr::Ok);
}

}  // namespace
}  // namespace cab
