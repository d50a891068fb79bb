#pragma once

#include <filesystem>
#include <string>

#include "platform/automation/hresult.h"

namespace cab::host {

// The page library the simulator runs: CABINET_OCX, else the one this build made.
[[nodiscard]] std::filesystem::path defaultLibraryPath();

// Makes sure the registry names `library` for the classes it serves, as an installer would: loads
// it and lets it register itself (which changes nothing when it already is). Results as the
// library's DllRegisterServer or the loading gives them; `error` says why it failed.
[[nodiscard]] HResult ensureRegistered(const std::filesystem::path& library, std::string& error);

}  // namespace cab::host
