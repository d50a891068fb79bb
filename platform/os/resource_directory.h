#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cab::os {

// The section of a library file that holds its resources, for tools that read the file as data.
inline constexpr std::string_view ResourceSectionName = ".cabinet.rsrc";

// Resource types the platform knows.
inline constexpr std::string_view TypeLibraryResource = "TYPELIB";
inline constexpr std::string_view BitmapResource = "BITMAP";
inline constexpr std::string_view VersionResource = "VERSION";
inline constexpr std::string_view CustomResource = "CUSTOM";

// One resource: its type, its name or (with an empty name) its numeric id, and its bytes.
struct Resource {
    std::string type;
    std::string name;
    std::uint32_t id = 0;
    std::string data;

    friend bool operator==(const Resource&, const Resource&) = default;
};

// Lays resources out as a resource directory (README.md, "The resource section").
[[nodiscard]] std::string encodeResources(std::span<const Resource> resources);
// Reads a resource directory; false with `error` for bytes that are none or point outside it.
// Bytes after the directory (a section's padding) are ignored.
[[nodiscard]] bool decodeResources(std::string_view bytes, std::vector<Resource>& out, std::string& error);

[[nodiscard]] const Resource* findResource(std::span<const Resource> resources, std::string_view type,
                                           std::uint32_t id);
[[nodiscard]] const Resource* findResource(std::span<const Resource> resources, std::string_view type,
                                           std::string_view name);

// The resources of a library file, read from its resource section without loading the file.
[[nodiscard]] bool readLibraryResources(const std::filesystem::path& file, std::vector<Resource>& out,
                                        std::string& error);

}  // namespace cab::os
