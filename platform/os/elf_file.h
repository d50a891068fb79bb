#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cab::os {

// A symbol of a library's symbol table.
struct ElfSymbol {
    std::string name;
    bool defined = false;  // false: the library needs it from elsewhere
    bool global = false;   // global or weak binding (visible outside the library)
    bool object = false;   // data rather than code
};

// A library or program file read as data, without loading or running it: its sections by name and
// its symbol tables. Reads little-endian ELF files of either class.
class ElfFile {
  public:
    // Reads the file; nullopt with `error` saying why when it is missing, unreadable or no ELF file
    // whose section headers make sense.
    [[nodiscard]] static std::optional<ElfFile> read(const std::filesystem::path& file, std::string& error);
    [[nodiscard]] static std::optional<ElfFile> fromBytes(std::string bytes, std::string& error);

    [[nodiscard]] bool hasSection(std::string_view name) const;
    // The bytes of the section `name` as they lie in the file; nullopt when there is none (or it
    // occupies no bytes in the file).
    [[nodiscard]] std::optional<std::string_view> section(std::string_view name) const;
    [[nodiscard]] std::vector<std::string> sectionNames() const;

    // The dynamic symbol table: what the library exports and imports.
    [[nodiscard]] std::vector<ElfSymbol> dynamicSymbols() const;
    // The full symbol table (absent from a stripped file), with the library's local symbols.
    [[nodiscard]] std::vector<ElfSymbol> symbols() const;

  private:
    struct Section {
        std::string name;
        std::uint32_t type = 0;
        std::uint64_t offset = 0;
        std::uint64_t size = 0;
        std::uint32_t link = 0;
        std::uint64_t entrySize = 0;
    };
    [[nodiscard]] std::vector<ElfSymbol> symbolsOf(std::uint32_t type) const;

    std::string bytes_;
    bool wide_ = true;  // 64-bit class
    std::vector<Section> sections_;
};

}  // namespace cab::os
