#pragma once

#include <filesystem>

namespace cab::host {

// What the program ships with lies beside its own file: installed, in lib/cabinet/ and share/cabinet/
// next to its bin/; in a build folder, where the build puts it. Either can be moved whole, so none of
// this is a path of the machine the program was built on.

// The folder of the running program's file.
[[nodiscard]] std::filesystem::path programFolder();

// The page library shipped beside a program in `folder`: the installed one, else the build's. When
// neither is there, the installed one's path, so that whatever fails names where it looked.
[[nodiscard]] std::filesystem::path shippedPageLibrary(const std::filesystem::path& folder);

// The demo line shipped beside a program in `folder`, found the same way.
[[nodiscard]] std::filesystem::path shippedDemoLine(const std::filesystem::path& folder);

}  // namespace cab::host
