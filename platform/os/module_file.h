#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cab::os {

// The path of the loaded file (library or program) that contains `address`, as the loader knows
// it, in UTF-8; nullopt when the address belongs to no loaded file.
[[nodiscard]] std::optional<std::string> moduleFileName(const void* address);

// The file name of `path` without its folder and its last extension ("lib/page.v2.ocx" gives
// "page.v2"), with the system's own folder separators. Works on the UTF-8 text as it is.
[[nodiscard]] std::string fileBaseName(std::string_view path);

}  // namespace cab::os
