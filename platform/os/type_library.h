#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/guid.h"

namespace cab::os {

// The type information a library carries about its classes and interfaces, for containers and tools
// that look at a library without running it.

// The standard automation library (stdole2.tlb), which IDispatch comes from.
inline const Guid LIBID_StandardAutomation = Guid::of("{00020430-0000-0000-C000-000000000046}");

enum class TypeKind : std::uint8_t { Interface = 3, DispInterface = 4, CoClass = 5 };

// Flags of a type.
namespace typeflag {
inline constexpr std::uint32_t CanCreate = 0x2;
inline constexpr std::uint32_t Hidden = 0x10;
inline constexpr std::uint32_t Control = 0x20;
inline constexpr std::uint32_t Dual = 0x40;
inline constexpr std::uint32_t NonExtensible = 0x80;
inline constexpr std::uint32_t Automation = 0x100;
}  // namespace typeflag

// Flags of the library.
namespace libflag {
inline constexpr std::uint32_t Restricted = 0x1;
inline constexpr std::uint32_t Control = 0x2;
inline constexpr std::uint32_t Hidden = 0x4;
}  // namespace libflag

// How a class implements an interface.
namespace implflag {
inline constexpr std::uint32_t Default = 0x1;
inline constexpr std::uint32_t Source = 0x2;
}  // namespace implflag

enum class SysKind : std::uint32_t { Win16 = 0, Win32 = 1, Mac = 2, Win64 = 3 };

// A type another library defines (kept by name) or this one does.
struct TypeReference {
    static constexpr std::uint16_t ThisLibrary = 0xFFFF;
    std::uint16_t library = ThisLibrary;  // index into the imports, or ThisLibrary
    std::string name;                     // empty: no type

    friend bool operator==(const TypeReference&, const TypeReference&) = default;
};

struct TypeParameter {
    std::string name;
    std::uint16_t type = 0;  // automation type flag

    friend bool operator==(const TypeParameter&, const TypeParameter&) = default;
};

struct TypeMember {
    std::int32_t id = 0;
    std::uint16_t invokeKinds = 0;  // InvokeKind bits
    std::string name;
    std::uint16_t resultType = 0;
    std::vector<TypeParameter> parameters;

    friend bool operator==(const TypeMember&, const TypeMember&) = default;
};

struct ImplementedType {
    std::string name;  // a type of this library
    std::uint32_t flags = 0;

    friend bool operator==(const ImplementedType&, const ImplementedType&) = default;
};

struct TypeDescription {
    TypeKind kind = TypeKind::Interface;
    std::string name;
    Guid guid;
    std::uint32_t flags = 0;
    TypeReference base;  // what an interface derives from
    std::vector<TypeMember> members;
    std::vector<ImplementedType> implemented;  // a class's interfaces

    friend bool operator==(const TypeDescription&, const TypeDescription&) = default;
};

struct TypeLibraryImport {
    Guid libid;
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::string file;

    friend bool operator==(const TypeLibraryImport&, const TypeLibraryImport&) = default;
};

struct TypeLibrary {
    std::string name;
    std::string helpString;
    Guid libid;
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint32_t lcid = 0;
    SysKind sysKind = SysKind::Win32;
    std::uint32_t flags = 0;
    std::vector<TypeLibraryImport> imports;
    std::vector<TypeDescription> types;

    [[nodiscard]] const TypeDescription* find(std::string_view typeName) const;

    friend bool operator==(const TypeLibrary&, const TypeLibrary&) = default;
};

// The binary form a library carries (README.md, "The resource section").
[[nodiscard]] std::string encodeTypeLibrary(const TypeLibrary& library);
// Reads that form; nullopt with `error` for bytes that are not a type library, are cut short, or
// refer to imports or types that are not there.
[[nodiscard]] std::optional<TypeLibrary> decodeTypeLibrary(std::string_view bytes, std::string& error);

// Readable names, for listings.
[[nodiscard]] std::string_view typeKindName(TypeKind kind);
[[nodiscard]] std::string typeFlagNames(std::uint32_t flags);
[[nodiscard]] std::string libraryFlagNames(std::uint32_t flags);
[[nodiscard]] std::string implementationFlagNames(std::uint32_t flags);
[[nodiscard]] std::string_view sysKindName(SysKind kind);

}  // namespace cab::os
