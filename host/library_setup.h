#pragma once

#include <filesystem>
#include <string>

#include "platform/automation/hresult.h"

namespace cab::host {

// The page library the simulator runs: CABINET_OCX, else the one shipped beside the program.
[[nodiscard]] std::filesystem::path defaultLibraryPath();

// Makes sure the registry names `library` for the classes it serves, as an installer would: loads
// it and lets it register itself (which changes nothing when it already is). Results as the
// library's DllRegisterServer or the loading gives them; `error` says why it failed.
[[nodiscard]] HResult ensureRegistered(const std::filesystem::path& library, std::string& error);

// Why (un)registering `library` failed with `hr`: "FILE: DllRegisterServer failed: 0x8007007E (no
// such library file)", and where there is more to say (what `error` or the registry file says) an
// indented second line.
[[nodiscard]] std::string registrationFailure(const std::filesystem::path& library, bool unregister,
                                              HResult hr, const std::string& error);

}  // namespace cab::host
