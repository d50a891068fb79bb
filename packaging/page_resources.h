#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/automation/guid.h"
#include "platform/os/resource_directory.h"
#include "platform/os/type_library.h"
#include "platform/os/version_info.h"

namespace cab::packaging {

inline constexpr std::uint32_t TypeLibraryId = 1;
inline constexpr std::uint32_t ToolboxBitmapId = 30000;
inline constexpr std::uint32_t VersionId = 1;
// The interface records are resources of a type of their own each, with id 1.
inline constexpr const char* IidRecordType = "_IID_CABINET";
inline constexpr const char* SourceIidRecordType = "_SRCIID_CABINET";
inline constexpr std::uint32_t InterfaceRecordId = 1;

// The page's type library: the class Cabinet, a control that hosts create through their own
// framework rather than by itself, with its default interface and its default source, neither of
// which has a member of its own.
[[nodiscard]] os::TypeLibrary pageTypeLibrary();
// The library's version block.
[[nodiscard]] os::VersionInfo pageVersion();
// A record of an interface identity: its length (16) as 32 bits, then its 16 bytes.
[[nodiscard]] std::string iidRecord(const Guid& iid);
// Every resource of the page library, as its resource section carries them.
[[nodiscard]] std::vector<os::Resource> pageResources();

}  // namespace cab::packaging
