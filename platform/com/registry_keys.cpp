/*
 * Writes, removes and reads registry keys given as UTF-8 paths below a root. Writing notes the
 * topmost new key of each path before creating it, and a failure deletes those keys again.
 * Removing carries on past a failure and reports the first one, while reading turns anything it
 * cannot deliver into an empty variant.
 */
#include "platform/com/registry_keys.h"

#include <algorithm>
#include <cstring>

#include "platform/com/wide.h"

namespace cab::com {
namespace {

// A refusal gets the registry's own code; other errors are wrapped, so ERROR_FILE_NOT_FOUND (2)
// becomes 0x80070002.
HResult fromError(LSTATUS status) {
    if (status == ERROR_SUCCESS) return hr::Ok;
    if (status == ERROR_ACCESS_DENIED) return hr::WriteRegistryDb;
    return HResult{static_cast<std::int32_t>(HRESULT_FROM_WIN32(static_cast<DWORD>(status)))};
}

bool exists(HKEY root, const std::wstring& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// The first key of `path` that is not there yet: removing it removes all this write created.
std::wstring firstMissing(HKEY root, const std::wstring& path) {
    // Tests ever longer prefixes: for A\B\C with only A present, A is found and A\B is returned.
    // An empty result means the whole path exists.
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = path.find(L'\\', at);
        const std::wstring prefix = path.substr(0, end);
        if (!exists(root, prefix)) return prefix;
        if (end == std::wstring::npos) return {};
        at = end + 1;
    }
}

}  // namespace

HResult writeRegistryKeys(HKEY root, std::span<const RegistryKey> keys) {
    std::vector<std::wstring> created;
    HResult result = hr::Ok;
    for (const RegistryKey& k : keys) {
        const std::wstring path = widen(k.path);
        // Must run before RegCreateKeyExW, which makes all the missing levels at once; afterwards
        // nothing would show which of them are new.
        if (std::wstring missing = firstMissing(root, path); !missing.empty()) created.push_back(missing);
        HKEY key = nullptr;
        result =
            fromError(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
        if (result.failed()) break;
        for (const RegistryValue& v : k.values) {
            const std::wstring name = widen(v.name);
            LSTATUS status = ERROR_SUCCESS;
            if (const auto* text = std::get_if<std::string>(&v.data)) {
                const std::wstring data = widen(*text);
                // A null name addresses the key's default value. The size is in bytes and includes
                // the terminator: "abc" takes (3 + 1) * 2 = 8.
                status = RegSetValueExW(key, name.empty() ? nullptr : name.c_str(), 0, REG_SZ,
                                        reinterpret_cast<const BYTE*>(data.c_str()),
                                        static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
            } else {
                const DWORD number = std::get<std::uint32_t>(v.data);
                status = RegSetValueExW(key, name.empty() ? nullptr : name.c_str(), 0, REG_DWORD,
                                        reinterpret_cast<const BYTE*>(&number), sizeof number);
            }
            result = fromError(status);
            // Leaves only the value loop, so the key is still closed before the outer loop ends.
            if (result.failed()) break;
        }
        RegCloseKey(key);
        if (result.failed()) break;
    }
    if (result.failed()) {
        // Newest first: a key made by a later write may sit inside one made earlier.
        std::reverse(created.begin(), created.end());
        for (const std::wstring& tree : created) {
            // RegDeleteKeyW refuses a key that has subkeys, so the content goes first. Results are
            // ignored here, and the caller gets the error that caused the rollback.
            RegDeleteTreeW(root, tree.c_str());
            RegDeleteKeyW(root, tree.c_str());
        }
    }
    return result;
}

HResult removeRegistryTrees(HKEY root, std::span<const std::string> trees) {
    HResult result = hr::Ok;
    for (const std::string& tree : trees) {
        const std::wstring path = widen(tree);
        if (!exists(root, path)) continue;
        RegDeleteTreeW(root, path.c_str());
        const LSTATUS status = RegDeleteKeyW(root, path.c_str());
        // The key may already have gone with its tree, so not finding it counts as success.
        // Checking result.ok() keeps the first failure while later trees are still tried.
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND && result.ok())
            result = fromError(status);
    }
    return result;
}

std::variant<std::monostate, std::string, std::uint32_t> readRegistryValue(HKEY root, const std::string& path,
                                                                           const std::string& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, widen(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
    const std::wstring value = widen(name);
    DWORD type = 0, size = 0;
    std::variant<std::monostate, std::string, std::uint32_t> out;
    // The first query asks only for type and size, the second fetches the data. If either fails,
    // the answer stays empty.
    if (RegQueryValueExW(key, value.empty() ? nullptr : value.c_str(), nullptr, &type, nullptr, &size) ==
        ERROR_SUCCESS) {
        // The extra character keeps the buffer from being empty when the value holds no bytes.
        std::vector<BYTE> data(size + sizeof(wchar_t), 0);
        if (RegQueryValueExW(key, value.empty() ? nullptr : value.c_str(), nullptr, &type, data.data(),
                             &size) == ERROR_SUCCESS) {
            if (type == REG_SZ || type == REG_EXPAND_SZ) {
                // Stored strings may or may not carry a terminator, so trailing zeros are cut: 8
                // bytes give 4 characters, then "abc". REG_EXPAND_SZ text comes back with its
                // variables unexpanded.
                std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t));
                while (!text.empty() && text.back() == L'\0') text.pop_back();
                out = narrow(text);
            } else if (type == REG_DWORD && size == sizeof(DWORD)) {
                DWORD number = 0;
                std::memcpy(&number, data.data(), sizeof number);
                out = static_cast<std::uint32_t>(number);
            }
        }
    }
    RegCloseKey(key);
    return out;
}

}  // namespace cab::com
