#pragma once

#include <string>
#include <vector>

namespace cab::packaging {

// One value of a key: "@" names the key's default value.
struct RegistrationValue {
    std::string name;
    std::string data;
    friend bool operator==(const RegistrationValue&, const RegistrationValue&) = default;
};

// One key below HKEY_CLASSES_ROOT that registration writes, with all its values.
struct RegistrationKey {
    std::string key;
    std::vector<RegistrationValue> values;
};

// Everything a host needs to find, create and describe the page served by `library` (the file as
// the system names it, absolute) in `folder` (the folder it is in, the type library's help folder):
// its ProgID, its class, its type library under the library's own locale, and its two interfaces —
// the dual one with the type-library marshaler, the pure dispatch one with the dispatch marshaler.
// The same layout on every system; on Windows the system's type-library registration writes the
// TypeLib and Interface keys (typeLibraryWrites tells them).
[[nodiscard]] std::vector<RegistrationKey> pageRegistration(const std::string& library,
                                                            const std::string& folder);
// True for a key of pageRegistration that the type library's registration writes.
[[nodiscard]] bool typeLibraryWrites(const std::string& key);
// The trees of the keys registration owns, which unregistration removes (the type library's tree
// of this version, so a key of an earlier layout under it goes too).
[[nodiscard]] std::vector<std::string> pageRegistrationTrees();

}  // namespace cab::packaging
