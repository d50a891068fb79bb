/*
 * Turns a type library into a byte string and back, and words its kinds and flag bits for people.
 * The fields carry no tags, so encoder and decoder must walk them in the same order and widths,
 * with a 16-bit count before each list; a change to one needs the same change in the other.
 * Decoding first reads the whole library and only then checks the references between types,
 * because a type may refer to one listed after it.
 */
#include "platform/os/type_library.h"

#include "platform/os/byte_io.h"
#include "platform/text/hex.h"

namespace cab::os {
namespace {
constexpr std::string_view Magic = "CTLB";
constexpr std::uint16_t FormatVersion = 1;

// The decoder reads these two fields straight into t.base, in this order. An empty name stands for
// no base type.
void writeReference(ByteWriter& w, const TypeReference& r) {
    w.u16(r.library);
    w.text(r.name);
}

// Names the known bits in the order of the list, striking each from flags, and adds whatever is
// left as one hexadecimal number, so unknown bits still show. If 1 and 2 are named "a" and "b",
// flags of 7 give "a, b, " and then 4 in hexadecimal.
std::string joined(std::uint32_t flags,
                   std::initializer_list<std::pair<std::uint32_t, std::string_view>> names) {
    std::string out;
    for (const auto& [bit, name] : names) {
        if (!(flags & bit)) continue;
        if (!out.empty()) out += ", ";
        out += name;
        flags &= ~bit;
    }
    if (flags) {
        if (!out.empty()) out += ", ";
        out += hexNumber(flags);
    }
    // Reached with empty text only when no bit was set at all.
    return out.empty() ? "none" : out;
}
}  // namespace

// The comparison is exact, letter case included, and the first match wins. The pointer leads into
// types, so it holds only as long as that list is left unchanged.
const TypeDescription* TypeLibrary::find(std::string_view typeName) const {
    for (const TypeDescription& t : types)
        if (t.name == typeName) return &t;
    return nullptr;
}

std::string encodeTypeLibrary(const TypeLibrary& lib) {
    ByteWriter w;
    w.header(Magic, FormatVersion);
    w.guid(lib.libid);
    w.u16(lib.major);
    w.u16(lib.minor);
    w.u32(lib.lcid);
    w.u32(static_cast<std::uint32_t>(lib.sysKind));
    w.u32(lib.flags);
    w.text(lib.name);
    w.text(lib.helpString);
    w.u16(static_cast<std::uint16_t>(lib.imports.size()));
    for (const TypeLibraryImport& i : lib.imports) {
        w.guid(i.libid);
        w.u16(i.major);
        w.u16(i.minor);
        w.text(i.file);
    }
    w.u16(static_cast<std::uint16_t>(lib.types.size()));
    for (const TypeDescription& t : lib.types) {
        w.u8(static_cast<std::uint8_t>(t.kind));
        w.text(t.name);
        w.guid(t.guid);
        w.u32(t.flags);
        writeReference(w, t.base);
        w.u16(static_cast<std::uint16_t>(t.members.size()));
        for (const TypeMember& m : t.members) {
            w.i32(m.id);
            w.u16(m.invokeKinds);
            w.text(m.name);
            w.u16(m.resultType);
            w.u16(static_cast<std::uint16_t>(m.parameters.size()));
            for (const TypeParameter& p : m.parameters) {
                w.text(p.name);
                w.u16(p.type);
            }
        }
        w.u16(static_cast<std::uint16_t>(t.implemented.size()));
        for (const ImplementedType& i : t.implemented) {
            w.text(i.name);
            w.u32(i.flags);
        }
    }
    return w.take();
}

std::optional<TypeLibrary> decodeTypeLibrary(std::string_view bytes, std::string& error) {
    ByteReader r(bytes);
    if (!r.header(Magic, FormatVersion, "type library", error)) return std::nullopt;
    TypeLibrary lib;
    lib.libid = r.guid();
    lib.major = r.u16();
    lib.minor = r.u16();
    lib.lcid = r.u32();
    lib.sysKind = static_cast<SysKind>(r.u32());
    lib.flags = r.u32();
    lib.name = r.text();
    lib.helpString = r.text();
    const std::uint16_t imports = r.u16();
    // The count comes from the input and may be as high as 65535 with few bytes behind it. Testing
    // the reader each time round stops the loop at the first failed read instead of piling up
    // entries; the loops below do the same.
    for (std::uint16_t i = 0; i < imports && !r.failed(); ++i) {
        TypeLibraryImport im;
        im.libid = r.guid();
        im.major = r.u16();
        im.minor = r.u16();
        im.file = r.text();
        lib.imports.push_back(std::move(im));
    }
    const std::uint16_t types = r.u16();
    for (std::uint16_t i = 0; i < types && !r.failed(); ++i) {
        TypeDescription t;
        const std::uint8_t kind = r.u8();
        // Checked before the cast, so a decoded type holds one of these three kinds and other
        // numbers refuse the whole library.
        if (kind != 3 && kind != 4 && kind != 5) {
            error = "type " + std::to_string(i) + " is of an unknown kind";
            return std::nullopt;
        }
        t.kind = static_cast<TypeKind>(kind);
        t.name = r.text();
        t.guid = r.guid();
        t.flags = r.u32();
        t.base.library = r.u16();
        t.base.name = r.text();
        const std::uint16_t members = r.u16();
        for (std::uint16_t m = 0; m < members && !r.failed(); ++m) {
            TypeMember member;
            member.id = r.i32();
            member.invokeKinds = r.u16();
            member.name = r.text();
            member.resultType = r.u16();
            const std::uint16_t parameters = r.u16();
            for (std::uint16_t p = 0; p < parameters && !r.failed(); ++p) {
                TypeParameter param;
                param.name = r.text();
                param.type = r.u16();
                member.parameters.push_back(std::move(param));
            }
            t.members.push_back(std::move(member));
        }
        const std::uint16_t implemented = r.u16();
        for (std::uint16_t k = 0; k < implemented && !r.failed(); ++k) {
            ImplementedType impl;
            impl.name = r.text();
            impl.flags = r.u32();
            t.implemented.push_back(std::move(impl));
        }
        // A type whose reading broke off is still added here; the end check after the loop has to
        // come before anyone relies on the list.
        lib.types.push_back(std::move(t));
    }
    // Must precede the reference checks, which would blame a missing type when the list is merely
    // incomplete.
    if (!r.end("type library", error)) return std::nullopt;
    for (const TypeDescription& t : lib.types) {
        // A base in another library is given by its index in imports: with two imports, 0 and 1
        // pass and 2 is refused. Only the index is checked, not whether that library has the named
        // type. ThisLibrary is no index, so it is left to the next test.
        if (!t.base.name.empty() && t.base.library != TypeReference::ThisLibrary &&
            t.base.library >= lib.imports.size()) {
            error = t.name + " derives from a type of a library it does not import";
            return std::nullopt;
        }
        // The lookup needs the full list, which is why it is not done while reading: a base may
        // come after the type that derives from it.
        if (!t.base.name.empty() && t.base.library == TypeReference::ThisLibrary && !lib.find(t.base.name)) {
            error = t.name + " derives from " + t.base.name + ", which the library lacks";
            return std::nullopt;
        }
        // An implemented type is stored by name without a library number, so it has to be found
        // among this library's own types.
        for (const ImplementedType& i : t.implemented) {
            if (!lib.find(i.name)) {
                error = t.name + " implements " + i.name + ", which the library lacks";
                return std::nullopt;
            }
        }
    }
    return lib;
}

std::string_view typeKindName(TypeKind kind) {
    switch (kind) {
        case TypeKind::Interface:
            return "interface";
        case TypeKind::DispInterface:
            return "dispinterface";
        case TypeKind::CoClass:
            return "coclass";
    }
    // Serves a value that is none of the enumerators, which a cast from a number can produce.
    return "type";
}

std::string typeFlagNames(std::uint32_t flags) {
    // The order of the list is the order of the output. A bit missing from it is not dropped but
    // ends up in the hexadecimal rest.
    return joined(flags, {{typeflag::CanCreate, "creatable"},
                          {typeflag::Hidden, "hidden"},
                          {typeflag::Control, "control"},
                          {typeflag::Dual, "dual"},
                          {typeflag::NonExtensible, "non-extensible"},
                          {typeflag::Automation, "automation"}});
}

std::string libraryFlagNames(std::uint32_t flags) {
    return joined(flags, {{libflag::Restricted, "restricted"},
                          {libflag::Control, "contains controls"},
                          {libflag::Hidden, "hidden"}});
}

std::string implementationFlagNames(std::uint32_t flags) {
    // With both bits set this gives "default, source", with neither "none".
    return joined(flags, {{implflag::Default, "default"}, {implflag::Source, "source"}});
}

std::string_view sysKindName(SysKind kind) {
    switch (kind) {
        case SysKind::Win16:
            return "Win16";
        case SysKind::Win32:
            return "Win32";
        case SysKind::Mac:
            return "Mac";
        case SysKind::Win64:
            return "Win64";
    }
    // The decoder takes sysKind from the input without testing it, so a number outside the list
    // can arrive here.
    return "unknown";
}

}  // namespace cab::os
