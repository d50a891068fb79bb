/*
 * Turns a library's version block into its binary form and back, and prints version numbers as
 * text. The encoder and decoder handle the same fields in the same order under one header, so a
 * layout change has to be made in both.
 */
#include "platform/os/version_info.h"

#include "platform/os/byte_io.h"

namespace cab::os {
namespace {
constexpr std::string_view Magic = "VERS";
constexpr std::uint16_t FormatVersion = 1;
}  // namespace

// The first entry with exactly this key wins, letter case included, and the caller gets a copy of
// its text.
std::optional<std::string> VersionInfo::text(std::string_view key) const {
    for (const auto& [k, v] : strings)
        if (k == key) return v;
    return std::nullopt;
}

std::string encodeVersionInfo(const VersionInfo& info) {
    ByteWriter w;
    w.header(Magic, FormatVersion);
    for (std::uint16_t part : info.fileVersion) w.u16(part);
    for (std::uint16_t part : info.productVersion) w.u16(part);
    w.u32(info.fileOs);
    w.u32(info.fileType);
    w.u16(info.language);
    w.u16(info.codePage);
    w.text(info.tableName);
    // The pair count comes before the pairs, as the decoder needs it to know how many to read.
    w.u16(static_cast<std::uint16_t>(info.strings.size()));
    for (const auto& [key, value] : info.strings) {
        w.text(key);
        w.text(value);
    }
    return w.take();
}

std::optional<VersionInfo> decodeVersionInfo(std::string_view bytes, std::string& error) {
    ByteReader r(bytes);
    if (!r.header(Magic, FormatVersion, "version block", error)) return std::nullopt;
    VersionInfo info;
    for (auto& part : info.fileVersion) part = r.u16();
    for (auto& part : info.productVersion) part = r.u16();
    info.fileOs = r.u32();
    info.fileType = r.u32();
    info.language = r.u16();
    info.codePage = r.u16();
    info.tableName = r.text();
    const std::uint16_t count = r.u16();
    // Stopping at a failed read keeps a large count in a short block from adding a pair for each
    // missing entry.
    for (std::uint16_t i = 0; i < count && !r.failed(); ++i) {
        std::string key = r.text();
        std::string value = r.text();
        info.strings.emplace_back(std::move(key), std::move(value));
    }
    if (!r.end("version block", error)) return std::nullopt;
    return info;
}

std::string versionText(const std::array<std::uint16_t, 4>& v) {
    return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." +
           std::to_string(v[3]);
}

}  // namespace cab::os
