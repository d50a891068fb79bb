// The page library as a file: its name, what it exports, and the resources tools read from it
// without loading it.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "packaging/class_ids.h"
#include "packaging/page_resources.h"
#include "platform/os/elf_file.h"
#include "platform/os/picture_loader.h"
#include "platform/os/resource_directory.h"
#include "platform/os/type_library.h"
#include "platform/os/version_info.h"
#include "tests/packaging/support/page_library.h"

namespace cab {
namespace {

using namespace os;

// Reads the built library as plain data, once as an ELF file and once for its resources. A failing
// ASSERT in SetUp keeps the test body from running, so tests may use elf without checking it
// again.
class LibraryFile : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        elf = ElfFile::read(test::builtPageLibrary(), error);
        ASSERT_TRUE(elf) << error;
        ASSERT_TRUE(readLibraryResources(test::builtPageLibrary(), resources, error)) << error;
    }

    // Throws where a test would use ASSERT, because ASSERT needs a function that returns void;
    // googletest reports the exception as a failure. The reference points into resources and lasts
    // as long as the fixture does not change that vector.
    const Resource& resource(std::string_view type, std::uint32_t id) {
        const Resource* r = findResource(resources, type, id);
        if (!r) throw std::logic_error("no such resource");
        return *r;
    }
    const Resource& resource(std::string_view type, std::string_view name) {
        const Resource* r = findResource(resources, type, name);
        if (!r) throw std::logic_error("no such resource");
        return *r;
    }

    std::optional<ElfFile> elf;
    std::vector<Resource> resources;
};

TEST_F(LibraryFile, IsOrmCabinetOcxAndExportsItsFourEntryPointsOnly) {
    EXPECT_EQ(test::builtPageLibrary().filename(), "Orm_Cabinet.ocx");
    std::set<std::string> exported;
    // The dynamic table also lists what the library imports. Those symbols are undefined in it, so
    // asking for defined and global ones leaves the exports. Comparing the whole set catches an
    // extra export as well as a lost one.
    for (const ElfSymbol& s : elf->dynamicSymbols())
        if (s.defined && s.global) exported.insert(s.name);
    EXPECT_EQ(exported, (std::set<std::string>{"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer",
                                               "DllUnregisterServer"}));
}

TEST_F(LibraryFile, KeepsNoCopyOfAStaticThatThePlatformHolds) {
    // A function-local static of an inline platform function would be private to the library once its
    // symbols are made local: the page and the platform would each have one.
    const auto ownSymbols = elf->symbols();
    // The local symbols stand only in the full table, which stripping removes, so there would be
    // nothing to compare.
    if (ownSymbols.empty()) GTEST_SKIP() << "the library is stripped";
    std::string error;
    const auto platform = ElfFile::read(CABINET_PLATFORM_PATH, error);
    ASSERT_TRUE(platform) << error;
    std::set<std::string> platformStatics;
    // Both tables are searched, so exported statics are found even in a platform file without its
    // full table. In the compiler's C++ name mangling, "_ZZN3cab" begins the names of things local
    // to a function in namespace cab.
    for (const auto& table : {platform->symbols(), platform->dynamicSymbols()})
        for (const ElfSymbol& s : table)
            if (s.defined && s.object && s.name.starts_with("_ZZN3cab")) platformStatics.insert(s.name);
    // A static that is known to exist has to turn up. If the prefix or the symbol reader stopped
    // matching, the set would be empty and the comparison below would pass without testing
    // anything.
    ASSERT_TRUE(platformStatics.contains("_ZZN3cab2os13ClassRegistry8instanceEvE8registry"));

    std::vector<std::string> shared;
    bool sawOwnStatic = false;
    for (const ElfSymbol& s : ownSymbols) {
        if (!s.defined || !s.object || !s.name.starts_with("_ZZN3cab")) continue;
        // The same precaution for the library's side: one static that belongs to the page must be
        // seen among its symbols.
        sawOwnStatic = sawOwnStatic || s.name == "_ZZN3cab7MGlobal5stateEvE1s";
        if (platformStatics.contains(s.name)) shared.push_back(s.name);
    }
    EXPECT_TRUE(sawOwnStatic);  // the page's own module state is there, and seen
    // Compared with an empty list instead of asking empty(), so that a failure prints the names of
    // the duplicated statics.
    EXPECT_EQ(shared, std::vector<std::string>{});
}

TEST_F(LibraryFile, CarriesThePageResourcesAsTheBuildLaidThemOut) {
    EXPECT_EQ(resources, packaging::pageResources());
    // The five are the type library, two interface records, the toolbox bitmap and the version
    // block, which the tests below take one by one.
    EXPECT_EQ(resources.size(), 5u);
}

TEST_F(LibraryFile, ItsTypeLibraryDescribesAControlWithoutMembersOfItsOwn) {
    std::string error;
    const auto lib = decodeTypeLibrary(resource(TypeLibraryResource, 1).data, error);
    ASSERT_TRUE(lib) << error;
    EXPECT_EQ(lib->name, "XOrm_Cabinet");
    EXPECT_EQ(lib->helpString, "XOrm_Cabinet");
    EXPECT_EQ(lib->libid, packaging::LIBID_Cabinet);
    EXPECT_EQ(lib->major, 2);
    EXPECT_EQ(lib->minor, 0);
    // 0x409 is US English. The registration writes the library's path under a key with the same
    // number, "409\\win32", so the two have to change together.
    EXPECT_EQ(lib->lcid, 0x409u);
    EXPECT_EQ(lib->sysKind, SysKind::Win32);
    EXPECT_EQ(lib->flags, libflag::Control);
    ASSERT_EQ(lib->imports.size(), 1u);
    EXPECT_EQ(lib->imports[0], (TypeLibraryImport{LIBID_StandardAutomation, 2, 0, "stdole2.tlb"}));

    const TypeDescription* iface = lib->find("_Cabinet");
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->kind, TypeKind::Interface);
    EXPECT_EQ(iface->guid, Guid::of("{3672F44E-A9FC-47E1-AB63-C90D5190E563}"));
    EXPECT_EQ(iface->flags,
              typeflag::Hidden | typeflag::Dual | typeflag::NonExtensible | typeflag::Automation);
    EXPECT_EQ(iface->base, (TypeReference{0, "IDispatch"}));
    EXPECT_TRUE(iface->members.empty());

    const TypeDescription* events = lib->find("__Cabinet");
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(events->kind, TypeKind::DispInterface);
    EXPECT_EQ(events->guid, Guid::of("{6E5B3B27-C511-43D4-B81E-B1E5841AAEE9}"));
    EXPECT_EQ(events->flags, typeflag::Hidden | typeflag::NonExtensible);
    EXPECT_TRUE(events->members.empty());

    const TypeDescription* cls = lib->find("Cabinet");
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->kind, TypeKind::CoClass);
    EXPECT_EQ(cls->guid, packaging::CLSID_Cabinet);
    EXPECT_EQ(cls->flags, typeflag::Control);  // a control, not creatable on its own
    EXPECT_EQ(cls->implemented,
              (std::vector<ImplementedType>{{"_Cabinet", implflag::Default},
                                            {"__Cabinet", implflag::Default | implflag::Source}}));
}

TEST_F(LibraryFile, ItsInterfaceRecordsHoldTheLengthThenTheIdentity) {
    for (const auto& [name, iid] : {std::pair{"_IID_CABINET", packaging::IID_CabinetInterface},
                                    std::pair{"_SRCIID_CABINET", packaging::DIID_CabinetEvents}}) {
        const std::string& data = resource(name, 1).data;
        // Four bytes of length and the sixteen of the identity make 20.
        ASSERT_EQ(data.size(), 20u) << name;
        // The length is 16, stored low byte first. The explicit size of 4 is needed because a
        // string built from the bare literal would end at its first zero byte.
        EXPECT_EQ(data.substr(0, 4), std::string("\x10\0\0\0", 4)) << name;
        const auto bytes = iid.bytes();
        EXPECT_EQ(data.substr(4), std::string(bytes.begin(), bytes.end())) << name;
    }
}

TEST_F(LibraryFile, ItsToolboxBitmapIsA16By15PictureOf24Bits) {
    const std::string& bmp = resource(BitmapResource, 30000).data;
    // A bitmap starts with a 14-byte file header and a 40-byte info header, 54 bytes together.
    // With that many present, the fixed offsets read below are all inside the data.
    ASSERT_GE(bmp.size(), 54u);
    auto field = [&](std::size_t at, int width) {
        std::uint32_t v = 0;
        // Puts a number together from its lowest byte up: 0x18 followed by 0x00 gives 24. The cast
        // to an unsigned byte comes first, because a negative char would otherwise fill the higher
        // bits with ones.
        for (int i = 0; i < width; ++i) v |= std::uint32_t(std::uint8_t(bmp[at + std::size_t(i)])) << (8 * i);
        return v;
    };
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    // The header repeats the size of the whole file at offset 2, so a truncated or padded resource
    // fails here. Width, height and bits per pixel follow at 18, 22 and 28.
    EXPECT_EQ(field(2, 4), bmp.size());
    EXPECT_EQ(field(18, 4), 16u);
    EXPECT_EQ(field(22, 4), 15u);
    EXPECT_EQ(field(28, 2), 24u);
    // And the system's picture loader takes it as it is.
    Ref<Picture> picture;
    ASSERT_EQ(
        decodePicture(std::span(reinterpret_cast<const std::uint8_t*>(bmp.data()), bmp.size()), picture),
        hr::Ok);
    EXPECT_EQ(picture->width(), 16);
    EXPECT_EQ(picture->height(), 15);
    // It shows something: more than the toolbox's grey.
    std::set<std::uint32_t> colours;
    const auto px = picture->pixels();
    // Each pixel takes four bytes, of which the first three form the colour. The bound i + 3 keeps
    // an incomplete last pixel from being read.
    for (std::size_t i = 0; i + 3 < px.size(); i += 4)
        colours.insert(std::uint32_t(px[i]) << 16 | std::uint32_t(px[i + 1]) << 8 | px[i + 2]);
    EXPECT_GE(colours.size(), 3u);
}

TEST_F(LibraryFile, ItsVersionBlockNamesTheProductAndItsVersion) {
    std::string error;
    const auto v = decodeVersionInfo(resource(VersionResource, 1).data, error);
    ASSERT_TRUE(v) << error;
    EXPECT_EQ(versionText(v->fileVersion), "2.1.0.0");
    EXPECT_EQ(versionText(v->productVersion), "2.1.0.0");
    EXPECT_EQ(v->fileOs, VersionInfo::OsWin32);
    EXPECT_EQ(v->fileType, VersionInfo::TypeDll);
    EXPECT_EQ(v->language, 0x0407);
    EXPECT_EQ(v->codePage, 1200);
    // The name of the string table is the language and the code page in hexadecimal: 0x0407, then
    // 0x04B0, which is 1200. It has to agree with the two fields checked above.
    EXPECT_EQ(v->tableName, "040704B0");
    EXPECT_EQ(v->text("FileVersion"), "2.01");
    EXPECT_EQ(v->text("ProductVersion"), "2.01");
    EXPECT_EQ(v->text("ProductName"), "Orm_Cabinet");
    EXPECT_EQ(v->text("InternalName"), "Orm_Cabinet");
    EXPECT_EQ(v->text("OriginalFilename"), "Orm_Cabinet.ocx");
    EXPECT_EQ(v->text("OLESelfRegister"), "");  // present, and empty
    // Only asks that these texts are present and filled in, whatever they say.
    EXPECT_TRUE(v->text("CompanyName") && !v->text("CompanyName")->empty());
    EXPECT_TRUE(v->text("LegalCopyright") && !v->text("LegalCopyright")->empty());
}

}  // namespace
}  // namespace cab
