#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace cab::os {

// File names are UTF-8 text throughout; a path is made from them as UTF-8, never through the ANSI
// code page that a narrow string means to the path type on Windows.
inline std::filesystem::path pathFromUtf8(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string utf8FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace cab::os
