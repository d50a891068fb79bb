#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cab::os {

// A library's version block: numeric versions for programs that compare them, and a table of texts
// in one language for people.
struct VersionInfo {
    static constexpr std::uint32_t OsWin32 = 0x4;
    static constexpr std::uint32_t TypeDll = 0x2;

    std::array<std::uint16_t, 4> fileVersion{};  // major, minor, build, revision
    std::array<std::uint16_t, 4> productVersion{};
    std::uint32_t fileOs = OsWin32;
    std::uint32_t fileType = TypeDll;
    std::uint16_t language = 0;
    std::uint16_t codePage = 0;
    std::string tableName;  // the language and code page in hex, as "040704B0"
    std::vector<std::pair<std::string, std::string>> strings;

    // The text for `key`, nullopt when the table lacks it (an empty text is present).
    [[nodiscard]] std::optional<std::string> text(std::string_view key) const;

    friend bool operator==(const VersionInfo&, const VersionInfo&) = default;
};

// The binary form a library carries (README.md, "The resource section").
[[nodiscard]] std::string encodeVersionInfo(const VersionInfo& info);
[[nodiscard]] std::optional<VersionInfo> decodeVersionInfo(std::string_view bytes, std::string& error);

// "2.1.0.0"
[[nodiscard]] std::string versionText(const std::array<std::uint16_t, 4>& version);

}  // namespace cab::os
