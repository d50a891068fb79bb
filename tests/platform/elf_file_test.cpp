/*
 * Checks the ELF reader mostly against files built in memory, so that the tests decide each byte.
 * symbolTable packs symbols into a symbol table and its string table, fakeElf lays sections out as
 * a whole file of either class, and put writes the numbers for both. The broken cases start from
 * one good file and change a field or cut it short, so their offsets depend on the layout that
 * fakeElf makes. Two tests read from disk instead, one of them the platform library of this build.
 */
#include "platform/os/elf_file.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/support/temp_folder.h"

namespace cab::os {
namespace {

// binding and type hold the numbers of the ELF format itself, because symbolTable packs them into
// the entry unchanged.
struct FakeSymbol {
    std::string name;
    unsigned binding;  // 0 local, 1 global, 2 weak
    unsigned type;     // 1 object, 2 function
    bool defined;
};

// link is the index of another section in the finished file, counted with the null section as 0. A
// symbol table names its string table this way.
struct FakeSection {
    std::string name;
    std::uint32_t type;
    std::string bytes;
    std::uint32_t link = 0;
};

// Writes the low width bytes of v at offset at, least significant first, and grows s when the
// field would end beyond it: 0x1234 with width 2 becomes 34 12. width must not exceed 8, since v
// has no more bytes to shift out.
void put(std::string& s, std::size_t at, std::uint64_t v, int width) {
    if (s.size() < at + static_cast<std::size_t>(width)) s.resize(at + static_cast<std::size_t>(width));
    for (int i = 0; i < width; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}

// A symbol table and its string table, as sections 1 and 2 of a fake file.
std::pair<FakeSection, FakeSection> symbolTable(bool wide, std::uint32_t type,
                                                const std::vector<FakeSymbol>& symbols) {
    // Offset 0 must hold an empty name for the null symbol, so the first real name starts at 1.
    std::string names(1, '\0');
    const std::size_t size = wide ? 24 : 16;
    std::string table(size, '\0');  // the null symbol
    for (const FakeSymbol& s : symbols) {
        std::string entry(size, '\0');
        // The name's offset is the table's length before the name is added: "exported" gets 1, and
        // the name after it gets 1 + 8 + 1 = 10.
        put(entry, 0, names.size(), 4);
        // Binding takes the high four bits and type the low four, so a weak object is 2 << 4 | 1 =
        // 0x21.
        const std::uint8_t info = static_cast<std::uint8_t>((s.binding << 4) | s.type);
        // The two classes order the fields of an entry differently, so the info byte and the
        // section index each have two possible offsets.
        put(entry, wide ? 4 : 12, info, 1);
        // Section index 0 marks a symbol as undefined; another index stands for the section that
        // defines it.
        put(entry, wide ? 6 : 14, s.defined ? 5 : 0, 2);
        names += s.name + '\0';
        table += entry;
    }
    // The link is fixed at 2, so callers must pass this pair to fakeElf first and in this order,
    // or the symbols would be looked up in the wrong string table.
    return {FakeSection{type == 2 ? ".symtab" : ".dynsym", type, table, 2}, FakeSection{".dynstr", 3, names}};
}

// An ELF file with nothing but the given sections, after the null section, and the names table.
std::string fakeElf(bool wide, std::vector<FakeSection> sections) {
    std::string names(1, '\0');
    std::vector<std::uint32_t> nameAt;
    for (const FakeSection& s : sections) {
        nameAt.push_back(static_cast<std::uint32_t>(names.size()));
        names += s.name + '\0';
    }
    // The names table lists its own name too, so it has to be complete before its bytes become a
    // section.
    nameAt.push_back(static_cast<std::uint32_t>(names.size()));
    names += std::string(".shstrtab") + '\0';
    sections.push_back(FakeSection{".shstrtab", 3, names});

    std::string file(wide ? 64 : 52, '\0');
    // The literal is split because E is a hexadecimal digit and would otherwise be read as part of
    // the \x escape.
    file.replace(0, 4,
                 "\x7F"
                 "ELF");
    file[4] = wide ? 2 : 1;
    file[5] = 1;
    std::vector<std::uint64_t> offsets;
    for (const FakeSection& s : sections) {
        offsets.push_back(file.size());
        file += s.bytes;
    }
    const std::size_t headers = file.size();
    const std::size_t entry = wide ? 64 : 40;
    // There is one header more than there are sections: entry 0 stays zero as the null header, and
    // section i goes to entry i + 1.
    file.resize(headers + entry * (sections.size() + 1), '\0');
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const std::size_t at = headers + entry * (i + 1);
        put(file, at, nameAt[i], 4);
        put(file, at + 4, sections[i].type, 4);
        put(file, at + (wide ? 24 : 16), offsets[i], wide ? 8 : 4);
        put(file, at + (wide ? 32 : 20), sections[i].bytes.size(), wide ? 8 : 4);
        put(file, at + (wide ? 40 : 24), sections[i].link, 4);
    }
    put(file, wide ? 0x28 : 0x20, headers, wide ? 8 : 4);
    put(file, wide ? 0x3A : 0x2E, entry, 2);
    put(file, wide ? 0x3C : 0x30, sections.size() + 1, 2);
    // The names table was added last, so with the null section as 0 its index equals the number of
    // sections.
    put(file, wide ? 0x3E : 0x32, sections.size(), 2);
    return file;
}

std::vector<std::string> names(const std::vector<ElfSymbol>& symbols, bool definedGlobalOnly) {
    std::vector<std::string> out;
    for (const ElfSymbol& s : symbols)
        if (!definedGlobalOnly || (s.defined && s.global)) out.push_back(s.name);
    return out;
}

// The parameter is true for the 64-bit class and false for the 32-bit one.
class ElfClasses : public ::testing::TestWithParam<bool> {};

TEST_P(ElfClasses, SectionsAndSymbolsOfEitherClassReadAlike) {
    const bool wide = GetParam();
    auto [symbols, strings] = symbolTable(wide, 11,
                                          {{"exported", 1, 2, true},
                                           {"weakData", 2, 1, true},
                                           {"hidden", 0, 2, true},
                                           {"imported", 1, 2, false}});
    const std::string bytes =
        fakeElf(wide, {symbols, strings, {".cabinet.rsrc", 1, "resource bytes"}, {".bss", 8, ""}});
    std::string error;
    const auto elf = ElfFile::fromBytes(bytes, error);
    ASSERT_TRUE(elf) << error;
    EXPECT_EQ(elf->section(".cabinet.rsrc"), "resource bytes");
    EXPECT_TRUE(elf->hasSection(".bss"));
    EXPECT_EQ(elf->section(".bss"), std::nullopt);  // occupies nothing in the file
    EXPECT_EQ(elf->section(".absent"), std::nullopt);
    const auto all = elf->dynamicSymbols();
    EXPECT_EQ(names(all, false), (std::vector<std::string>{"exported", "weakData", "hidden", "imported"}));
    // A weak symbol passes as global; the local one and the undefined one are left out.
    EXPECT_EQ(names(all, true), (std::vector<std::string>{"exported", "weakData"}));
    EXPECT_TRUE(all[1].object);
    EXPECT_FALSE(all[0].object);
    EXPECT_FALSE(all[3].defined);
    EXPECT_TRUE(elf->symbols().empty());  // no full symbol table in this file
}

INSTANTIATE_TEST_SUITE_P(Classes, ElfClasses, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Elf64" : "Elf32"; });

TEST(ElfFile, ReadsTheDynamicSymbolsOfThePlatformLibrary) {
    std::string error;
    const auto elf = ElfFile::read(CABINET_BINARY_DIR "/platform/libplatform.so", error);
    ASSERT_TRUE(elf) << error;
    const auto symbols = elf->dynamicSymbols();
    auto find = [&](const std::string& name) {
        return std::find_if(symbols.begin(), symbols.end(),
                            [&](const ElfSymbol& s) { return s.name == name; });
    };
    // This is the mangled name of cab::os::ClassRegistry::instance(), which the library defines
    // itself, while dlopen below is a function it imports.
    const auto registry = find("_ZN3cab2os13ClassRegistry8instanceEv");
    ASSERT_NE(registry, symbols.end());
    EXPECT_TRUE(registry->defined && registry->global && !registry->object);
    const auto dlopen = find("dlopen");
    ASSERT_NE(dlopen, symbols.end());
    EXPECT_FALSE(dlopen->defined);
}

struct Broken {
    const char* name;
    std::string bytes;
    const char* error;
};

// bytes is a copy, so the good file stays whole for the other cases and calls can be nested to
// change two fields.
std::string withField(std::string bytes, std::size_t at, std::uint64_t v, int width) {
    put(bytes, at, v, width);
    return bytes;
}

TEST(ElfFile, RefusesWhatIsNoElfFileOrLiesOutsideItself) {
    const std::string good = fakeElf(true, {{".data", 1, "1234"}});
    // The file ends with three headers of 64 bytes: null, .data and .shstrtab. So tableAt + 64 is
    // the header of .data and tableAt + 128 that of the names table.
    const std::size_t tableAt = good.size() - 64 * 3;
    // The last case gives the names table type 8, the type of .bss above, which has no bytes in
    // the file. Its huge offset is therefore not reported as lying outside the file, but no name
    // can be found in it either.
    const Broken cases[] = {
        {"Empty", "", "not an ELF file"},
        {"Text", std::string(100, 'x'), "not an ELF file"},
        {"UnknownClass", withField(good, 4, 3, 1), "unknown ELF class"},
        {"BigEndian", withField(good, 5, 2, 1), "not a little-endian ELF file"},
        {"CutShort", good.substr(0, tableAt + 10), "the section header table lies outside the file"},
        {"TableBeyondTheEnd", withField(good, 0x28, good.size() + 1, 8),
         "the section header table lies outside the file"},
        {"TooManySections", withField(good, 0x3C, 60000, 2),
         "the section header table lies outside the file"},
        {"SectionBeyondTheEnd", withField(good, tableAt + 64 + 32, 1u << 30, 8),
         "section 1 lies outside the file"},
        {"NoNamesTable", withField(good, 0x3E, 9, 2), "the section names table is missing"},
        {"NameBeyondTheTable", withField(good, tableAt + 64, 999, 4),
         "a section name lies outside the names table"},
        {"NamesTableWithoutBytes",
         withField(withField(good, tableAt + 128 + 4, 8, 4), tableAt + 128 + 24, 1ull << 40, 8),
         "a section name lies outside the names table"},
    };
    for (const Broken& c : cases) {
        std::string error;
        EXPECT_FALSE(ElfFile::fromBytes(c.bytes, error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
}

// read puts the path in front of the reason, also when the reason comes from the content and is
// the same text that fromBytes gives.
TEST(ElfFile, AMissingFileIsNamedInTheError) {
    std::string error;
    EXPECT_FALSE(ElfFile::read("/nonexistent/library.ocx", error));
    EXPECT_EQ(error, "/nonexistent/library.ocx: no regular file that can be read");
    test::TempFolder folder;
    const std::string text = folder.write("text.ocx", "just text");
    EXPECT_FALSE(ElfFile::read(text, error));
    EXPECT_EQ(error, text + ": not an ELF file");
}

}  // namespace
}  // namespace cab::os
