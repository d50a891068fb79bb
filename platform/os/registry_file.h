#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/guid.h"
#include "platform/automation/hresult.h"

namespace cab::os {

// Where the class registry lives: CABINET_REGISTRY, else $XDG_CONFIG_HOME/cabinet/registry.txt,
// else ~/.config/cabinet/registry.txt.
[[nodiscard]] std::filesystem::path registryFilePath();

// The key of a class: HKEY_CLASSES_ROOT\CLSID\{...}.
[[nodiscard]] std::string classKey(const Guid& clsid);

// One named value of a key; a key's default value is named "@".
struct RegistryValue {
    std::string name;
    std::string data;

    friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
};

// The class registry, kept as a text file of sections: a line [ROOT\key\subkey] opens a key, the
// lines name="data" below it are its values, `;` and `#` start comments. A key's subkeys are the
// sections whose paths continue its own; a section may be empty (a key that only marks something).
// Key paths and value names compare ignoring ASCII letter case. What is read and not changed is
// written back as it was, byte for byte.
class RegistryFile {
  public:
    // Parses registry text; false for malformed text, with `error` naming the line and the fault.
    [[nodiscard]] bool parse(std::string_view text, std::string& error);
    // Reads `file`: a missing file is an empty registry; one that cannot be read or is malformed
    // gives hr::ReadRegistryDb, with `error` saying why.
    [[nodiscard]] static HResult read(const std::filesystem::path& file, RegistryFile& out,
                                      std::string& error);

    // The text: unchanged sections as they were read, changed and new ones written anew.
    [[nodiscard]] std::string text() const;

    // True when the key or any of its subkeys has a section.
    [[nodiscard]] bool hasKey(std::string_view key) const;
    // The values of the key's own section, or null when it has none.
    [[nodiscard]] const std::vector<RegistryValue>* values(std::string_view key) const;
    [[nodiscard]] std::optional<std::string> value(std::string_view key, std::string_view name = "@") const;
    // Makes the key hold exactly `values`; a key that does not exist yet is added at the end.
    void setKey(std::string_view key, std::vector<RegistryValue> values);
    // Removes the key and every subkey; returns how many sections went.
    std::size_t removeTree(std::string_view key);
    // Every key that has a section, in file order.
    [[nodiscard]] std::vector<std::string> keys() const;

  private:
    struct Section {
        std::string path;
        std::vector<RegistryValue> values;
        std::string raw;  // the section's lines as read, with its comments and blank lines
        bool rewritten = false;
    };
    [[nodiscard]] const Section* find(std::string_view key) const;
    [[nodiscard]] Section* find(std::string_view key);

    std::string preamble_;  // what stands before the first section
    std::vector<Section> sections_;
};

// Reads `file`, lets `change` edit it and writes it back atomically when its text changed (a new
// file is made with its folder). Writers in this and other processes take turns: each reads, changes
// and renames under a lock of the folder, so none loses another's change; `change` may run twice.
// Results: ok; hr::ReadRegistryDb when the file cannot be read or is malformed, hr::WriteRegistryDb
// when it cannot be written or another writer holds the lock for more than 10 s: in each case the
// file is as it was and `error` says why.
[[nodiscard]] HResult updateRegistryFile(const std::filesystem::path& file,
                                         const std::function<void(RegistryFile&)>& change,
                                         std::string& error);

// Replaces `file` with `text` atomically: a temporary file in the same folder, flushed to disk,
// renamed over it. The signals that end a process are held back meanwhile, so no temporary file is
// left behind by a failure or a signal the process can be sent. hr::WriteRegistryDb when that fails;
// the old file is then untouched.
[[nodiscard]] HResult writeRegistryText(const std::filesystem::path& file, std::string_view text,
                                        std::string& error);

}  // namespace cab::os
