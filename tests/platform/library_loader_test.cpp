/*
 * Tests the way from a class id to a loaded library: the registry file names the library, the
 * loader opens it by its path, and its entry points lead to the class factory. The platform
 * library serves as one that loads but has no server entry points, so it stands for success in the
 * loader tests and for failure in the server tests. The fixture writes a registry file of its own
 * for each test, and the last test goes through the ClassRegistry, which calls on the same steps
 * through its resolver.
 */
#include "platform/os/library_loader.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/os/class_registry.h"
#include "platform/os/registry_file.h"
#include "tests/platform/support/temp_folder.h"
#include "tests/support/scoped_environment.h"

namespace cab::os {
namespace {

namespace fs = std::filesystem;

const std::string PlatformLibrary = CABINET_BINARY_DIR "/platform/libplatform.so";
const Guid SomeClass = Guid::of("{0BADC0DE-0000-4000-8000-000000000001}");

TEST(LibraryLoader, LoadsALibraryByItsPathOnceAndFindsItsExports) {
    Library first, second;
    std::string error;
    ASSERT_EQ(loadLibrary(PlatformLibrary, first, error), hr::Ok) << error;
    // The same file under another spelling: the path is normalised, so both objects report one
    // file and the same symbol addresses.
    ASSERT_EQ(loadLibrary(fs::path(CABINET_BINARY_DIR "/platform/../platform/libplatform.so"), second, error),
              hr::Ok);
    EXPECT_EQ(first.file(), fs::path(PlatformLibrary).lexically_normal());
    EXPECT_EQ(second.file(), first.file());
    EXPECT_NE(first.symbol("_ZN3cab2os13ClassRegistry8instanceEv"), nullptr);
    EXPECT_EQ(first.symbol("_ZN3cab2os13ClassRegistry8instanceEv"),
              second.symbol("_ZN3cab2os13ClassRegistry8instanceEv"));
    EXPECT_EQ(first.symbol("DllGetClassObject"), nullptr);
}

// The checks go from the path to the content: it must be absolute, then name a regular file, then
// be something that can be loaded. A Library that failed to load can still be asked for symbols
// and answers null.
TEST(LibraryLoader, SaysWhyALibraryDoesNotLoad) {
    test::TempFolder folder;
    const std::string text = folder.write("text.ocx", "no library");
    struct Case {
        const char* name;
        fs::path file;
        HResult result;
        std::string error;
    };
    const Case cases[] = {
        {"Relative", "Orm_Cabinet.ocx", hr::ModuleNotFound,
         "Orm_Cabinet.ocx: a library is loaded by its absolute path"},
        {"Missing", folder.path() / "gone.ocx", hr::ModuleNotFound,
         (folder.path() / "gone.ocx").string() + ": no such library file"},
        {"Folder", folder.path(), hr::ModuleNotFound, folder.path().string() + ": no such library file"},
        {"NoLibrary", text, hr::BadExeFormat, text + ": the file does not load: "},
    };
    for (const Case& c : cases) {
        Library library;
        std::string error;
        EXPECT_EQ(loadLibrary(c.file, library, error), c.result) << c.name;
        // Just the beginning is compared, because a file that does not load has a further reason
        // after the colon.
        EXPECT_TRUE(error.starts_with(c.error)) << c.name << ": " << error;
        EXPECT_EQ(library.symbol("anything"), nullptr) << c.name;
    }
}

// The flag chooses the entry point that is looked for: false for registering, true for
// unregistering.
TEST(LibraryLoader, ALibraryWithoutTheEntryPointsIsNoServer) {
    std::string error;
    EXPECT_EQ(registerServer(PlatformLibrary, false, error), hr::ProcNotFound);
    EXPECT_EQ(error, PlatformLibrary + ": the library has no DllRegisterServer");
    EXPECT_EQ(registerServer(PlatformLibrary, true, error), hr::ProcNotFound);
    EXPECT_EQ(error, PlatformLibrary + ": the library has no DllUnregisterServer");
    Ref<ClassFactory> factory;
    EXPECT_EQ(classFactoryOf(PlatformLibrary, SomeClass, factory, error), hr::ProcNotFound);
    EXPECT_EQ(error, PlatformLibrary + ": the library has no DllGetClassObject");
    EXPECT_FALSE(factory);
}

// A registry file naming (or not naming) a library for SomeClass.
class RegistryResolution : public ::testing::Test {
  protected:
    // Writes both keys of the class, with "@" as the name of the value. A later call replaces the
    // server named before, and the registry file is created if there is none.
    void name(const std::string& server) {
        std::string error;
        ASSERT_EQ(updateRegistryFile(
                      registry,
                      [&](RegistryFile& r) {
                          r.setKey(classKey(SomeClass), {{"@", "Some class"}});
                          r.setKey(classKey(SomeClass) + "\\InprocServer32", {{"@", server}});
                      },
                      error),
                  hr::Ok)
            << error;
    }
    HResult create(std::string& error) {
        // Starts as a non-null value, so the check below proves that a failed creation sets the
        // pointer to null. This helper therefore suits failing cases only.
        void* out = reinterpret_cast<void*>(1);
        const HResult result = createFromRegistry(registry, SomeClass, IID_IUnknown, &out, error);
        EXPECT_EQ(out, nullptr);
        return result;
    }

    // folder has to be declared before registry, whose initialiser uses it.
    test::TempFolder folder;
    fs::path registry = folder.path() / "registry.txt";
};

// Looking up the server just reads the registry, so the library named here need not exist.
TEST_F(RegistryResolution, FindsTheLibraryTheRegistryNames) {
    name("/opt/some/library.ocx");
    fs::path file;
    std::string error;
    ASSERT_EQ(inprocServerOf(registry, SomeClass, file, error), hr::Ok) << error;
    EXPECT_EQ(file, fs::path("/opt/some/library.ocx"));
}

// Each step gets further than the one before: no registry file, an empty name, a relative path, a
// missing file, a file that does not load, and a library that loads but has no DllGetClassObject.
TEST_F(RegistryResolution, GivesEachFailureItsOwnResult) {
    std::string error;
    EXPECT_EQ(create(error), hr::ClassNotRegistered);  // no registry file at all
    EXPECT_EQ(error, SomeClass.toString() + ": the registry " + registry.string() +
                         " names no library for the class");

    name("");
    EXPECT_EQ(create(error), hr::ClassNotRegistered);
    name("relative/library.ocx");
    EXPECT_EQ(create(error), hr::ModuleNotFound);
    name((folder.path() / "gone.ocx").string());
    EXPECT_EQ(create(error), hr::ModuleNotFound);
    name(folder.write("text.ocx", "no library"));
    EXPECT_EQ(create(error), hr::BadExeFormat);
    name(PlatformLibrary);
    EXPECT_EQ(create(error), hr::ProcNotFound);

    // This overwrites the registry that name wrote, so the failure now comes from reading the file
    // and the message gives its path and line.
    folder.write("registry.txt", "[broken\n");
    EXPECT_EQ(create(error), hr::ReadRegistryDb);
    EXPECT_EQ(error, registry.string() + ": line 1: a key line must end with ']'");
}

TEST_F(RegistryResolution, TheClassRegistryAsksTheResolverForClassesItDoesNotServe) {
    // The resolver finds its registry file through this variable. The file does not exist until
    // name writes it below.
    test::ScopedEnvironment setting("CABINET_REGISTRY", registry.c_str());
    ClassRegistry& classes = ClassRegistry::instance();
    // The class registry is shared by the whole process, so it is emptied here and again at the
    // end, to keep classes and resolver of one test out of another.
    classes.clear();
    classes.setResolver(registryResolver());
    void* out = nullptr;
    EXPECT_EQ(classes.createInstance(SomeClass, IID_IUnknown, &out), hr::ClassNotRegistered);
    // createInstance returns just a result code; the resolver's text has to be fetched separately.
    EXPECT_NE(lastResolverError().find("names no library"), std::string::npos) << lastResolverError();
    name(PlatformLibrary);
    // The registry file is read anew for this call, so the library named since the first failure
    // is found without setting the resolver again.
    EXPECT_EQ(classes.createInstance(SomeClass, IID_IUnknown, &out), hr::ProcNotFound);
    EXPECT_EQ(lastResolverError(), PlatformLibrary + ": the library has no DllGetClassObject");
    EXPECT_EQ(out, nullptr);
    classes.clear();
}

}  // namespace
}  // namespace cab::os
