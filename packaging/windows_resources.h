#pragma once

#include <string>

#include "platform/os/type_library.h"
#include "platform/os/version_info.h"

namespace cab::packaging {

// The page's one description of its type information and version block, written as the Windows
// build's tools read them: IDL for widl, and a resource script for windres that names the type
// library, the toolbox bitmap, the two interface records and the version block.
[[nodiscard]] std::string idlOf(const os::TypeLibrary& library);
// `files` name what the script takes in: the .tlb, the bitmap and the two records, in this order.
[[nodiscard]] std::string resourceScriptOf(const os::VersionInfo& version, const std::string& typeLibrary,
                                           const std::string& bitmap, const std::string& iidRecord,
                                           const std::string& sourceIidRecord);

// The flags widl cannot give: it refuses `nonextensible` on a dispinterface, so the flag is set in
// the type library it wrote. Sets every type's flags in `tlb` (a type library file widl made) to
// what `library` says; false with `error` when the file is not one or a type is missing from it.
[[nodiscard]] bool settleTypeFlags(std::string& tlb, const os::TypeLibrary& library, std::string& error);

}  // namespace cab::packaging
