/*
 * Checks the binary form of a type library by encoding a sample, decoding it and comparing the
 * two. The refusal tests start from a good library or its bytes, spoil one thing at a time or let
 * changes pile up, and expect both an empty result and an exact message. The sample is built anew
 * on each call, so a change in one test cannot reach another. A final test covers the words shown
 * for flags and kinds.
 */
#include "platform/os/type_library.h"

#include <string>

#include <gtest/gtest.h>

namespace cab::os {
namespace {

// Builds a library whose references all resolve: one base lies in an import, one in the library
// itself, and the class implements two types defined here. The refusal tests break these links one
// by one.
TypeLibrary sample() {
    TypeLibrary lib;
    lib.name = "Lib";
    lib.helpString = "A library";
    lib.libid = Guid::of("{01234567-89AB-CDEF-0123-456789ABCDEF}");
    lib.major = 3;
    lib.minor = 7;
    lib.lcid = 0x407;
    lib.sysKind = SysKind::Win64;
    lib.flags = libflag::Control | libflag::Hidden;
    // The base of _Thing names its library by position in this list, so 0 means this single entry
    // and 5 would point past the end.
    lib.imports = {{LIBID_StandardAutomation, 2, 0, "stdole2.tlb"}};
    // The second member's negative number checks that the sign survives encoding.
    TypeDescription iface{TypeKind::Interface,
                          "_Thing",
                          Guid::of("{11111111-0000-0000-0000-000000000001}"),
                          typeflag::Dual | typeflag::Automation,
                          {0, "IDispatch"},
                          {{1, 1, "Run", 0, {{"speed", 3}, {"name", 8}}}, {-512, 2, "Font", 9, {}}},
                          {}};
    TypeDescription derived{TypeKind::Interface,
                            "_More",
                            Guid::of("{11111111-0000-0000-0000-000000000003}"),
                            0,
                            {TypeReference::ThisLibrary, "_Thing"},
                            {},
                            {}};
    TypeDescription events{TypeKind::DispInterface,
                           "__Thing",
                           Guid::of("{11111111-0000-0000-0000-000000000002}"),
                           typeflag::Hidden,
                           {},
                           {{7, 1, "Changed", 0, {}}},
                           {}};
    TypeDescription cls{TypeKind::CoClass,
                        "Thing",
                        Guid::of("{11111111-0000-0000-0000-0000000000FF}"),
                        typeflag::CanCreate,
                        {},
                        {},
                        {{"_Thing", implflag::Default}, {"__Thing", implflag::Default | implflag::Source}}};
    // The order matters: the refusal tests reach _Thing, _More and Thing by the positions 0, 1 and
    // 3.
    lib.types = {iface, derived, events, cls};
    return lib;
}

TEST(TypeLibrary, RoundTripsEveryField) {
    const TypeLibrary lib = sample();
    std::string error;
    const auto back = decodeTypeLibrary(encodeTypeLibrary(lib), error);
    ASSERT_TRUE(back) << error;
    // Compares the whole structure, so a field that the encoder or decoder forgets shows here if
    // the sample gives it a value other than its default.
    EXPECT_EQ(*back, lib);
    ASSERT_NE(back->find("__Thing"), nullptr);
    EXPECT_EQ(back->find("__Thing")->members[0].name, "Changed");
    EXPECT_EQ(back->find("Nothing"), nullptr);
}

TEST(TypeLibrary, EveryCutShortFormIsRefused) {
    const std::string bytes = encodeTypeLibrary(sample());
    // Tries every proper prefix, from no bytes at all to one byte short, so a cut inside any field
    // must be noticed.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        // A fresh string for each length, so that a message from an earlier round cannot pass for
        // this one's.
        std::string error;
        EXPECT_FALSE(decodeTypeLibrary(bytes.substr(0, n), error)) << n;
        EXPECT_FALSE(error.empty()) << n;
    }
    std::string error;
    // One byte too many is refused as well; the decoder must end exactly where the data does.
    EXPECT_FALSE(decodeTypeLibrary(bytes + "x", error));
    EXPECT_EQ(error, "bytes follow the type library");
}

TEST(TypeLibrary, RefusesDanglingReferencesAndUnknownForms) {
    struct Case {
        const char* name;
        std::function<void(TypeLibrary&)> change;
        const char* error;
    };
    const Case cases[] = {
        {"BaseOfAnUnimportedLibrary", [](TypeLibrary& l) { l.types[0].base.library = 5; },
         "_Thing derives from a type of a library it does not import"},
        {"BaseThatIsNotThere", [](TypeLibrary& l) { l.types[1].base.name = "_Gone"; },
         "_More derives from _Gone, which the library lacks"},
        {"ImplementsWhatIsNotThere", [](TypeLibrary& l) { l.types[3].implemented[1].name = "__Gone"; },
         "Thing implements __Gone, which the library lacks"},
    };
    for (const Case& c : cases) {
        TypeLibrary lib = sample();
        // The change is made before encoding: the encoder writes the broken reference as it
        // stands, and the decoder is what refuses it.
        c.change(lib);
        std::string error;
        EXPECT_FALSE(decodeTypeLibrary(encodeTypeLibrary(lib), error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
    std::string bytes = encodeTypeLibrary(sample());
    std::string error;
    // Only the first four bytes differ from a good library, so the refusal rests on them alone.
    EXPECT_FALSE(decodeTypeLibrary("CTLX" + bytes.substr(4), error));
    EXPECT_EQ(error, "not a type library");
    // The changes to bytes pile up from here. Byte 6 is still set when byte 4 becomes 2, yet the
    // message is then about the format, so the format must be checked before the reserved bits.
    bytes[6] = 1;
    EXPECT_FALSE(decodeTypeLibrary(bytes, error));
    EXPECT_EQ(error, "the type library's reserved bits are set");
    bytes[4] = 2;
    EXPECT_FALSE(decodeTypeLibrary(bytes, error));
    EXPECT_EQ(error, "type library format 2 is not known");
}

TEST(TypeLibrary, AnUnknownKindOfTypeIsRefused) {
    TypeLibrary lib;
    lib.types = {TypeDescription{}};
    std::string bytes = encodeTypeLibrary(lib);
    // The single type's kind is the byte after the type count.
    const std::size_t kindAt = bytes.size() - 1 - 2 - 16 - 4 - 2 - 2 - 2 - 2;
    // Confirms the position before the byte is overwritten; otherwise the test might spoil some
    // other field and be refused for another reason.
    ASSERT_EQ(bytes[kindAt], 3);
    bytes[kindAt] = 9;
    std::string error;
    EXPECT_FALSE(decodeTypeLibrary(bytes, error));
    EXPECT_EQ(error, "type 0 is of an unknown kind");
}

TEST(TypeLibrary, FlagsReadAsWords) {
    EXPECT_EQ(
        typeFlagNames(typeflag::Hidden | typeflag::Dual | typeflag::NonExtensible | typeflag::Automation),
        "hidden, dual, non-extensible, automation");
    EXPECT_EQ(typeFlagNames(0), "none");
    // A bit without a name is shown in hexadecimal after the known ones instead of being dropped.
    EXPECT_EQ(typeFlagNames(typeflag::Control | 0x8000), "control, 0x8000");
    EXPECT_EQ(libraryFlagNames(libflag::Control), "contains controls");
    EXPECT_EQ(implementationFlagNames(implflag::Default | implflag::Source), "default, source");
    EXPECT_EQ(sysKindName(SysKind::Win32), "Win32");
    EXPECT_EQ(typeKindName(TypeKind::DispInterface), "dispinterface");
}

}  // namespace
}  // namespace cab::os
