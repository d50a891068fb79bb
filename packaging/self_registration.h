#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/automation/hresult.h"
#include "platform/os/registry_file.h"

namespace cab::packaging {

// One key the page's registration writes, with all its values.
struct RegistryEntry {
    std::string key;
    std::vector<os::RegistryValue> values;
};

// Everything a host needs to find, create and describe the page served by `library` (an absolute
// path): its class, ProgID, type library and interfaces.
[[nodiscard]] std::vector<RegistryEntry> registrationOf(const std::filesystem::path& library);
// The keys whose trees registration owns, which unregistration removes.
[[nodiscard]] std::vector<std::string> registeredTrees();

// Writes the registration into the registry file; a second time changes nothing. Results as
// os::updateRegistryFile gives them.
[[nodiscard]] HResult registerPage(const std::filesystem::path& registry,
                                   const std::filesystem::path& library, std::string& error);
// Removes exactly what registerPage writes, and nothing of other classes.
[[nodiscard]] HResult unregisterPage(const std::filesystem::path& registry, std::string& error);

}  // namespace cab::packaging
