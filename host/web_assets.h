#pragma once

#include <string_view>
#include <vector>

namespace cab::host {

// One file of the simulator's web page, built into the program.
struct WebAsset {
    std::string_view path;  // where it is served: "/", "/app.js", ...
    std::string_view contentType;
    std::string_view content;
};

[[nodiscard]] const std::vector<WebAsset>& webAssets();

}  // namespace cab::host
