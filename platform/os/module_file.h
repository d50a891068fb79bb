#pragma once

#include <optional>
#include <string>

namespace cab::os {

// The path of the loaded file (library or program) that contains `address`, as the loader knows
// it; nullopt when the address belongs to no loaded file.
[[nodiscard]] std::optional<std::string> moduleFileName(const void* address);

}  // namespace cab::os
