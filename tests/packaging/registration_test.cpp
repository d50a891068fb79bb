// The page library registers itself in the registry file and takes exactly that out again.
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/os/registry_file.h"
#include "tests/packaging/support/page_library.h"
#include "tests/support/scoped_environment.h"

namespace cab {
namespace {

namespace fs = std::filesystem;

// Reads in binary, so comparisons cover the exact bytes, line ends included. A file that cannot be
// opened gives an empty string.
std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Three keys that the page library must leave alone. The last one shares the page's type library
// identity and differs only in its version, 1.0 instead of 2.0, so removing everything below the
// identity would be caught. The comment and blank lines show whether the text survives as well as
// the keys.
const std::string OtherClass =
    "; another component's class, and an older version of the page's type library\n"
    "[HKEY_CLASSES_ROOT\\CLSID\\{11111111-2222-3333-4444-555555555555}]\n"
    "@=\"Other\"\n"
    "\n"
    "[HKEY_CLASSES_ROOT\\CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32]\n"
    "@=\"/opt/other/other.ocx\"\n"
    "ThreadingModel=\"Both\"\n"
    "\n"
    "[HKEY_CLASSES_ROOT\\TypeLib\\{14FE31C7-3B05-11D4-8AFA-0020CB081F7A}\\1.0]\n"
    "@=\"XOrm_Cabinet\"\n";

constexpr const char* Cls = "HKEY_CLASSES_ROOT\\CLSID\\{14FE31CA-3B05-11D4-8AFA-0020CB081F7A}";
// The version is part of the key, so this is a neighbour of the 1.0 key in OtherClass and not the
// same one.
constexpr const char* Lib = "HKEY_CLASSES_ROOT\\TypeLib\\{14FE31C7-3B05-11D4-8AFA-0020CB081F7A}\\2.0";
constexpr const char* Iface = "HKEY_CLASSES_ROOT\\Interface\\{3672F44E-A9FC-47E1-AB63-C90D5190E563}";
constexpr const char* Source = "HKEY_CLASSES_ROOT\\Interface\\{6E5B3B27-C511-43D4-B81E-B1E5841AAEE9}";

class Registration : public ::testing::Test {
  protected:
    // The registry is filled before the library touches it. The temporary stream closes at the end
    // of the statement, so the text is on disk when a test starts to register.
    void SetUp() override { std::ofstream(library.registry(), std::ios::binary) << OtherClass; }
    // Parses the file afresh on each call, so a test sees what is on disk at that moment. It uses
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    os::RegistryFile registry() {
        os::RegistryFile file;
        std::string error;
        EXPECT_EQ(os::RegistryFile::read(library.registry(), file, error), hr::Ok) << error;
        return file;
    }

    test::PageLibrary library;
};

TEST_F(Registration, WritesEverythingAHostNeedsOfTheClass) {
    ASSERT_EQ(library.registerServer(), hr::Ok);
    const std::string file = library.file().string();
    const std::string cls = Cls, lib = Lib, iface = Iface, source = Source;
    using Values = std::vector<os::RegistryValue>;
    // All 23 keys, in the order in which they are written, since they are compared by position.
    // "@" is a key's default value, and an empty list means that the key exists without values.
    // The number after the path in ToolboxBitmap32 is the id of the bitmap resource in the
    // library.
    const std::vector<std::pair<std::string, Values>> expected = {
        {"HKEY_CLASSES_ROOT\\XOrm_Cabinet.Cabinet", {{"@", "Cabinet"}}},
        {"HKEY_CLASSES_ROOT\\XOrm_Cabinet.Cabinet\\CLSID", {{"@", "{14FE31CA-3B05-11D4-8AFA-0020CB081F7A}"}}},
        {cls, {{"@", "Cabinet"}}},
        {cls + "\\ProgID", {{"@", "XOrm_Cabinet.Cabinet"}}},
        {cls + "\\InprocServer32", {{"@", file}, {"ThreadingModel", "Apartment"}}},
        {cls + "\\Control", {}},
        {cls + "\\MiscStatus", {{"@", "0"}}},
        {cls + "\\MiscStatus\\1", {{"@", "131473"}}},
        {cls + "\\ToolboxBitmap32", {{"@", file + ", 30000"}}},
        {cls + "\\TypeLib", {{"@", "{14FE31C7-3B05-11D4-8AFA-0020CB081F7A}"}}},
        {cls + "\\Version", {{"@", "2.0"}}},
        {lib, {{"@", "XOrm_Cabinet"}}},
        {lib + "\\409\\win32", {{"@", file}}},
        {lib + "\\FLAGS", {{"@", "2"}}},
        {lib + "\\HELPDIR", {{"@", library.file().parent_path().string()}}},
        {iface, {{"@", "_Cabinet"}}},
        {iface + "\\ProxyStubClsid", {{"@", "{00020424-0000-0000-C000-000000000046}"}}},
        {iface + "\\ProxyStubClsid32", {{"@", "{00020424-0000-0000-C000-000000000046}"}}},
        {iface + "\\TypeLib", {{"@", "{14FE31C7-3B05-11D4-8AFA-0020CB081F7A}"}, {"Version", "2.0"}}},
        {source, {{"@", "__Cabinet"}}},
        {source + "\\ProxyStubClsid", {{"@", "{00020420-0000-0000-C000-000000000046}"}}},
        {source + "\\ProxyStubClsid32", {{"@", "{00020420-0000-0000-C000-000000000046}"}}},
        {source + "\\TypeLib", {{"@", "{14FE31C7-3B05-11D4-8AFA-0020CB081F7A}"}, {"Version", "2.0"}}},
    };
    const os::RegistryFile r = registry();
    const std::vector<std::string> keys = r.keys();
    // Skips the three keys of OtherClass, which come first in the file.
    const std::vector<std::string> written(keys.begin() + 3, keys.end());
    ASSERT_EQ(written.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(written[i], expected[i].first);
        // A key that is not there gives a null pointer, so this has to stop the test before the
        // values are read through it.
        ASSERT_NE(r.values(expected[i].first), nullptr) << expected[i].first;
        EXPECT_EQ(*r.values(expected[i].first), expected[i].second) << expected[i].first;
    }
    // A host may run in any working directory, so a relative path would not lead it to the
    // library.
    EXPECT_TRUE(fs::path(file).is_absolute());
    // What was there stays first, as it was.
    EXPECT_TRUE(readAll(library.registry()).starts_with(OtherClass));
}

TEST_F(Registration, RegisteringAgainChangesNothing) {
    ASSERT_EQ(library.registerServer(), hr::Ok);
    const std::string once = readAll(library.registry());
    struct stat before {};
    // The inode number is kept as well as the content. Writing a new file and renaming it over the
    // old one would leave equal bytes but a different inode.
    ASSERT_EQ(::stat(library.registry().c_str(), &before), 0);
    ASSERT_EQ(library.registerServer(), hr::Ok);
    struct stat after {};
    ASSERT_EQ(::stat(library.registry().c_str(), &after), 0);
    EXPECT_EQ(readAll(library.registry()), once);
    EXPECT_EQ(after.st_ino, before.st_ino);  // not even rewritten
}

TEST_F(Registration, UnregisteringTakesOutExactlyWhatRegisteringPutIn) {
    ASSERT_EQ(library.registerServer(), hr::Ok);
    ASSERT_EQ(library.unregisterServer(), hr::Ok);
    // Compared as bytes, so the comment, the spacing and the order of the other entries have to
    // come through both rewrites unchanged.
    EXPECT_EQ(readAll(library.registry()), OtherClass);
    ASSERT_EQ(library.unregisterServer(), hr::Ok);  // nothing left to take
    EXPECT_EQ(readAll(library.registry()), OtherClass);
}

// The type library was registered under the neutral locale before it was under its own.
TEST_F(Registration, UnregisteringCleansTheKeyOfTheEarlierLayoutToo) {
    std::ofstream(library.registry(), std::ios::binary | std::ios::app)
        << "\n[" << Lib << "]\n@=\"XOrm_Cabinet\"\n\n[" << Lib << "\\0\\win32]\n@=\"/old/Orm_Cabinet.ocx\"\n";
    ASSERT_EQ(library.registerServer(), hr::Ok);
    // Registering writes its own "409" key and leaves the older "0" key as it is; only
    // unregistering removes it, together with everything below the 2.0 key.
    EXPECT_EQ(registry().value(std::string(Lib) + "\\0\\win32"), "/old/Orm_Cabinet.ocx");
    ASSERT_EQ(library.unregisterServer(), hr::Ok);
    // The one newline left over is the blank line that was appended in front of the first old key.
    EXPECT_EQ(readAll(library.registry()), OtherClass + "\n")
        << "the other version's key stays, this one's goes whole";
}

TEST_F(Registration, RegisteringOverAnotherPlaceOfTheLibraryMovesItThere) {
    test::PageLibrary moved;                                                       // its own registry file...
    test::ScopedEnvironment same("CABINET_REGISTRY", library.registry().c_str());  // ...but this one
    ASSERT_EQ(library.registerServer(), hr::Ok);
    // Both libraries now write to the same file, and the second registration takes over the paths
    // of the first.
    ASSERT_EQ(moved.registerServer(), hr::Ok);
    const os::RegistryFile r = registry();
    EXPECT_EQ(r.value(std::string(Cls) + "\\InprocServer32"), moved.file().string());
    EXPECT_EQ(r.value(std::string(Lib) + "\\409\\win32"), moved.file().string());
    // Three foreign keys and one set of 23, the same as after a single registration: the values
    // were replaced and no second set was added.
    EXPECT_EQ(r.keys().size(), 3u + 23u);
}

TEST_F(Registration, AMalformedRegistryIsLeftAsItIsAndSaidSo) {
    const std::string broken = OtherClass + "ThreadingModel=Both\n";  // unquoted
    std::ofstream(library.registry(), std::ios::binary | std::ios::trunc) << broken;
    // The whole file is refused because of one bad line. Writing it back from a partial reading
    // would lose what could not be read.
    EXPECT_EQ(library.registerServer(), hr::ReadRegistryDb);
    EXPECT_EQ(readAll(library.registry()), broken);
    EXPECT_EQ(library.unregisterServer(), hr::ReadRegistryDb);
    EXPECT_EQ(readAll(library.registry()), broken);
    std::vector<std::string> files;
    // Looks at the folder too, so that a temporary or backup file left behind by the failed
    // attempts is noticed. Directory order is unspecified, hence the sort.
    for (const auto& e : fs::directory_iterator(library.folder().path()))
        files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"Orm_Cabinet.ocx", "registry.txt"}));
}

TEST_F(Registration, ARegistryThatCannotBeWrittenFailsTheRegistration) {
    // A plain file stands where a folder is needed, so nothing can be created below it. Unlike
    // taking away write permission, this also works when the tests run as root.
    library.folder().write("occupied", "a file where the registry's folder should be");
    const fs::path unwritable = library.folder().path() / "occupied" / "registry.txt";
    test::ScopedEnvironment setting("CABINET_REGISTRY", unwritable.c_str());
    EXPECT_EQ(library.registerServer(), hr::WriteRegistryDb);
    EXPECT_EQ(readAll(library.folder().path() / "occupied"), "a file where the registry's folder should be");
}

}  // namespace
}  // namespace cab
