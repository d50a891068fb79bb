#pragma once

#include <windows.h>

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/automation/hresult.h"

namespace cab::com {

// One value of a registry key: the empty name is the key's default value.
struct RegistryValue {
    std::string name;
    std::variant<std::string, std::uint32_t> data;  // REG_SZ or REG_DWORD
};

// A key (below the root, backslash-separated, UTF-8) with the values registration gives it.
struct RegistryKey {
    std::string path;
    std::vector<RegistryValue> values;
};

// Writes every key and value under `root`. All or nothing: when one write fails, every key this
// call created is removed again and the failure comes back (REGDB_E_WRITEREGDB for a refusal).
[[nodiscard]] HResult writeRegistryKeys(HKEY root, std::span<const RegistryKey> keys);

// Removes each tree (a key and everything below it) under `root`; a tree that is not there is no
// failure.
[[nodiscard]] HResult removeRegistryTrees(HKEY root, std::span<const std::string> trees);

// A value as it stands, for checks: nullopt-like empty variant when the key or value is missing.
[[nodiscard]] std::variant<std::monostate, std::string, std::uint32_t> readRegistryValue(
    HKEY root, const std::string& path, const std::string& name);

}  // namespace cab::com
