/*
 * Turns a list of resources into one block of bytes and back, looks entries up by type and id or
 * name, and refuses damaged blocks with an exact message. The same sample feeds the round trip,
 * the lookups and the damage cases, which overwrite single fields of a good encoding. The last
 * test starts from files on disk, where the block sits in an ELF section.
 */
#include "platform/os/resource_directory.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/support/temp_folder.h"

namespace cab::os {
namespace {

// The lookups compare addresses by index, so the order of the entries matters. Lengths such as 7,
// 3 and 0 make the encoder pad, and the explicit length 4 keeps the NULs that would otherwise end
// the string early.
const std::vector<Resource> Sample = {
    {"TYPELIB", "", 1, "type library bytes"},
    {"CUSTOM", "_IID_X", 0, std::string("\x10\0\0\0", 4) + std::string(16, '\x7F')},
    {"BITMAP", "", 30000, "BM....."},
    {"EMPTY", "", 7, ""},
    {"CUSTOM", "Named", 0, "abc"},
};

// Overwrites four bytes in place, lowest byte first: 1000 is 0x3E8 and becomes E8 03 00 00. The
// string must already reach at + 4.
void put32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}

TEST(ResourceDirectory, RoundTripsNamedAndNumberedResources) {
    const std::string bytes = encodeResources(Sample);
    EXPECT_EQ(bytes.substr(0, 8), "CABRSRC1");
    EXPECT_EQ(bytes.size() % 4, 0u);
    std::vector<Resource> back;
    std::string error;
    ASSERT_TRUE(decodeResources(bytes, back, error)) << error;
    EXPECT_EQ(back, Sample);
    // A section's padding after the directory is no part of it.
    ASSERT_TRUE(decodeResources(bytes + std::string(16, '\0'), back, error)) << error;
    // The vector still held the first result, so equality here also shows that decoding replaces
    // its contents instead of appending.
    EXPECT_EQ(back, Sample);
}

TEST(ResourceDirectory, FindsByTypeAndEitherIdOrName) {
    EXPECT_EQ(findResource(Sample, "BITMAP", 30000u), &Sample[2]);
    EXPECT_EQ(findResource(Sample, "CUSTOM", std::string_view("Named")), &Sample[4]);
    EXPECT_EQ(findResource(Sample, "CUSTOM", 0u), nullptr);  // named resources have no id
    EXPECT_EQ(findResource(Sample, "BITMAP", 1u), nullptr);
    EXPECT_EQ(findResource(Sample, "TYPELIB", std::string_view("_IID_X")), nullptr);
}

TEST(ResourceDirectory, RefusesBytesThatPointOutsideIt) {
    const std::string good = encodeResources(Sample);
    // The cases below rely on this layout: the entry count at byte 8, entries of 20 bytes from
    // byte 16, and within an entry the type at +0, the name at +4 and a data field at +16.
    const std::size_t first = 16;  // the first entry
    struct Case {
        const char* name;
        std::string bytes;
        const char* error;
    };
    std::vector<Case> cases;
    cases.push_back({"Empty", "", "no resource directory"});
    cases.push_back({"OtherMagic", "CABRSRC2" + good.substr(8), "no resource directory"});
    cases.push_back({"CutShort", good.substr(0, good.size() - 4), "the resource directory is cut short"});
    std::string many = good;
    // A thousand entries of 20 bytes would need 20000 bytes, far more than the sample encodes to.
    put32(many, 8, 1000);
    cases.push_back({"TooManyEntries", many, "the resource directory is cut short"});
    std::string type = good;
    put32(type, first, static_cast<std::uint32_t>(good.size()));
    cases.push_back({"TypeOutside", type, "resource 0 has a broken type or name"});
    std::string data = good;
    put32(data, first + 16, static_cast<std::uint32_t>(good.size()));
    cases.push_back({"DataOutside", data, "resource 0 lies outside the directory"});
    std::string name = good;
    put32(name, first + 20 + 4,
          static_cast<std::uint32_t>(good.size() - 1));  // entry 1's name: the last byte, no NUL after
    name.back() = 'x';
    cases.push_back({"NameUnended", name, "resource 1 has a broken type or name"});
    for (const Case& c : cases) {
        std::vector<Resource> out;
        std::string error;
        EXPECT_FALSE(decodeResources(c.bytes, out, error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        // NameUnended damages entry 1 only, so an empty result shows that the intact entry 0 is
        // not handed out either.
        EXPECT_TRUE(out.empty()) << c.name;
    }
}

TEST(ResourceDirectory, ALibraryWithoutTheSectionHasNoResources) {
    std::vector<Resource> out;
    std::string error;
    const std::string library = CABINET_BINARY_DIR "/platform/libplatform.so";
    EXPECT_FALSE(readLibraryResources(library, out, error));
    EXPECT_EQ(error, library + ": the file has no .cabinet.rsrc section");
    test::TempFolder folder;
    // A text file fails one step earlier, before there are sections to search; only part of that
    // message is compared.
    EXPECT_FALSE(readLibraryResources(folder.write("x.ocx", "text"), out, error));
    EXPECT_NE(error.find("not an ELF file"), std::string::npos) << error;
}

}  // namespace
}  // namespace cab::os
