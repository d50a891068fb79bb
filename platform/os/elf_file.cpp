/*
 * Reads the section table and symbols of a little-endian ELF file, 32-bit or 64-bit, held whole in
 * memory. fromBytes() checks the header, then each section's range, then resolves the section
 * names, and refuses the file at the first error. Sections keep offsets into the stored bytes
 * rather than copies of their contents. The later queries slice those bytes without checking
 * again, so they depend on the ranges having been checked here. Sections that occupy no file bytes
 * are exempt from that check, and every query that reads contents has to skip them.
 */
#include "platform/os/elf_file.h"

#include "platform/os/byte_io.h"
#include "platform/os/regular_file.h"

namespace cab::os {
namespace {

constexpr std::uint64_t MaxFileBytes = 1ull << 30;

// Section and symbol kinds we look at.
constexpr std::uint32_t SectionSymbols = 2;
constexpr std::uint32_t SectionNoBits = 8;
constexpr std::uint32_t SectionDynamicSymbols = 11;
constexpr std::uint16_t ExtendedIndex = 0xFFFF;

// Checks no bounds itself; the range from `at` to `at + width` must have been checked before.
std::uint64_t little(std::string_view bytes, std::uint64_t at, unsigned width) {
    return littleEndianAt(bytes, static_cast<std::size_t>(at), width);
}

// Subtracts instead of adding offset and size, since a sum of two 64-bit values from the file
// could wrap round and pass. With offset 10, size 5 and total 12, 5 exceeds the 2 bytes left and
// the range is refused.
bool within(std::uint64_t offset, std::uint64_t size, std::uint64_t total) {
    return offset <= total && size <= total - offset;
}

}  // namespace

std::optional<ElfFile> ElfFile::read(const std::filesystem::path& file, std::string& error) {
    auto contents = readRegularFile(file.string(), MaxFileBytes);
    if (!contents) {
        error = file.string() + ": no regular file that can be read";
        return std::nullopt;
    }
    auto elf = fromBytes(std::move(contents->bytes), error);
    if (!elf) error = file.string() + ": " + error;
    return elf;
}

std::optional<ElfFile> ElfFile::fromBytes(std::string bytes, std::string& error) {
    ElfFile elf;
    elf.bytes_ = std::move(bytes);
    const std::string_view b = elf.bytes_;
    // 52 bytes is the whole 32-bit header, so the class and byte order bytes and all 32-bit header
    // fields can be read after this test. The 64-bit header needs 64 bytes and gets its own test
    // below.
    if (b.size() < 52 || b.substr(0, 4) !=
                             "\x7F"
                             "ELF") {
        error = "not an ELF file";
        return std::nullopt;
    }
    if (b[4] != 1 && b[4] != 2) {
        error = "unknown ELF class";
        return std::nullopt;
    }
    if (b[5] != 1) {
        error = "not a little-endian ELF file";
        return std::nullopt;
    }
    // From here on each field has two offsets, the 64-bit one first; address-sized fields are 8
    // bytes wide or 4.
    elf.wide_ = b[4] == 2;
    const bool w = elf.wide_;
    if (w && b.size() < 64) {
        error = "the ELF header is cut short";
        return std::nullopt;
    }
    const std::uint64_t tableAt = little(b, w ? 0x28 : 0x20, w ? 8 : 4);
    const std::uint64_t entrySize = little(b, w ? 0x3A : 0x2E, 2);
    std::uint64_t count = little(b, w ? 0x3C : 0x30, 2);
    std::uint64_t namesIndex = little(b, w ? 0x3E : 0x32, 2);
    // A success with no sections: later lookups find nothing and the symbol lists are empty.
    if (tableAt == 0) return elf;  // no section headers at all
    const std::uint64_t minimum = w ? 64 : 40;
    // Proves that the first entry lies inside the file before the count or name index is taken
    // from it. Entries larger than the minimum are accepted, and the loop steps by the file's own
    // entry size.
    if (entrySize < minimum || !within(tableAt, entrySize, b.size())) {
        error = "the section header table lies outside the file";
        return std::nullopt;
    }
    // Very large tables keep their true count and name index in the first header.
    if (count == 0) count = little(b, tableAt + (w ? 32 : 20), w ? 8 : 4);
    // The link field of the first header holds the real index when the 16-bit field is 0xFFFF.
    if (namesIndex == ExtendedIndex) namesIndex = little(b, tableAt + (w ? 40 : 24), 4);
    // Dividing avoids the overflow that count * entrySize could have. In a file of 1000 bytes with
    // the table at 800 and 64-byte entries, 200 / 64 allows at most 3 sections.
    if (count > (b.size() - tableAt) / entrySize) {
        error = "the section header table lies outside the file";
        return std::nullopt;
    }

    // Names wait for a second pass, because the section that holds them may come anywhere in the
    // table.
    std::vector<std::uint64_t> nameOffsets;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t at = tableAt + i * entrySize;
        Section s;
        nameOffsets.push_back(little(b, at, 4));
        s.type = static_cast<std::uint32_t>(little(b, at + 4, 4));
        s.offset = little(b, at + (w ? 24 : 16), w ? 8 : 4);
        s.size = little(b, at + (w ? 32 : 20), w ? 8 : 4);
        s.link = static_cast<std::uint32_t>(little(b, at + (w ? 40 : 24), 4));
        s.entrySize = little(b, at + (w ? 56 : 36), w ? 8 : 4);
        // A no-bits section, such as .bss, states a size in memory that the file does not contain,
        // so its range may rightly pass the end.
        if (s.type != SectionNoBits && !within(s.offset, s.size, b.size())) {
            error = "section " + std::to_string(i) + " lies outside the file";
            return std::nullopt;
        }
        elf.sections_.push_back(std::move(s));
    }
    if (namesIndex >= elf.sections_.size()) {
        error = "the section names table is missing";
        return std::nullopt;
    }
    const Section names = elf.sections_[namesIndex];
    // A names section without file bytes counts as empty, so the first name looked up in it is
    // reported as an error.
    const std::string_view table =
        names.type == SectionNoBits ? std::string_view() : b.substr(names.offset, names.size);
    for (std::size_t i = 0; i < elf.sections_.size(); ++i) {
        Section& s = elf.sections_[i];
        const std::uint64_t at = nameOffsets[i];
        if (at >= table.size()) {
            error = "a section name lies outside the names table";
            return std::nullopt;
        }
        // The terminator must lie inside the names table itself, not just somewhere later in the
        // file.
        const std::size_t end = table.find('\0', at);
        if (end == std::string_view::npos) {
            error = "a section name does not end";
            return std::nullopt;
        }
        s.name = std::string(table.substr(at, end - at));
    }
    return elf;
}

// Unlike section(), this also finds sections that have no bytes in the file.
bool ElfFile::hasSection(std::string_view name) const {
    for (const Section& s : sections_)
        if (s.name == name) return true;
    return false;
}

// Returns the first section of that name that has contents. The view points into this object's
// bytes and must not outlive them.
std::optional<std::string_view> ElfFile::section(std::string_view name) const {
    for (const Section& s : sections_)
        if (s.name == name && s.type != SectionNoBits)
            return std::string_view(bytes_).substr(s.offset, s.size);
    return std::nullopt;
}

std::vector<std::string> ElfFile::sectionNames() const {
    std::vector<std::string> out;
    for (const Section& s : sections_) out.push_back(s.name);
    return out;
}

std::vector<ElfSymbol> ElfFile::dynamicSymbols() const {
    return symbolsOf(SectionDynamicSymbols);
}
std::vector<ElfSymbol> ElfFile::symbols() const {
    return symbolsOf(SectionSymbols);
}

// Goes through every section of the given type and takes the names from the string table its link
// field points to. A table or symbol whose names cannot be read is left out, so a damaged entry
// shortens the list instead of failing the call.
std::vector<ElfSymbol> ElfFile::symbolsOf(std::uint32_t type) const {
    std::vector<ElfSymbol> out;
    const std::string_view b = bytes_;
    // The size of one symbol is fixed by the ELF class; the section's own entry size is not
    // consulted.
    const std::uint64_t size = wide_ ? 24 : 16;
    for (const Section& table : sections_) {
        if (table.type != type || table.link >= sections_.size()) continue;
        const Section& strings = sections_[table.link];
        if (strings.type == SectionNoBits) continue;
        const std::string_view names = b.substr(strings.offset, strings.size);
        // The first entry is the null symbol.
        for (std::uint64_t at = table.offset + size; at + size <= table.offset + table.size; at += size) {
            const std::uint64_t nameAt = little(b, at, 4);
            const unsigned info = static_cast<unsigned>(little(b, at + (wide_ ? 4 : 12), 1));
            const std::uint64_t index = little(b, at + (wide_ ? 6 : 14), 2);
            if (nameAt >= names.size()) continue;
            const std::size_t end = names.find('\0', nameAt);
            if (end == std::string_view::npos) continue;
            ElfSymbol s;
            s.name = std::string(names.substr(nameAt, end - nameAt));
            // Section index 0 marks a symbol that this file only refers to and another must
            // supply.
            s.defined = index != 0;
            // The high four bits are the binding and the low four the type: 0x11 is a global data
            // symbol, while 0x12 is a global function, with `object` false.
            const unsigned binding = info >> 4;
            s.global = binding == 1 || binding == 2 || binding == 10;  // global, weak, unique
            s.object = (info & 0xF) == 1 || (info & 0xF) == 6;         // data or thread data
            out.push_back(std::move(s));
        }
    }
    return out;
}

}  // namespace cab::os
