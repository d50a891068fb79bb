/*
 * Packs resources into one block of bytes, unpacks such a block and searches the result. The block
 * holds a header, a table of fixed-size entries, the NUL-ended types and names, and then the data;
 * the table's offsets count from the start of the block. The encoder reserves the table and
 * patches it once the offsets are known, while the decoder checks each offset before copying from
 * it. Library files reach the same decoder through their ELF section.
 */
#include "platform/os/resource_directory.h"

#include "platform/os/byte_io.h"
#include "platform/os/elf_file.h"

namespace cab::os {
namespace {
constexpr std::string_view Magic = "CABRSRC1";
// The magic takes 8 bytes; the entry count and the directory's size take 4 each.
constexpr std::size_t HeaderSize = 16;
// Five 32-bit fields: type offset, name offset, id, data offset and data size.
constexpr std::size_t EntrySize = 20;

// The text that starts at `at` and ends with a NUL before `end`.
bool textAt(std::string_view bytes, std::uint32_t at, std::string& out) {
    if (at >= bytes.size()) return false;
    const std::size_t end = bytes.find('\0', at);
    // Without this test a text lacking its NUL would run on to the end of the bytes.
    if (end == std::string_view::npos) return false;
    out = std::string(bytes.substr(at, end - at));
    return true;
}
}  // namespace

std::string encodeResources(std::span<const Resource> resources) {
    ByteWriter w;
    w.raw(Magic);
    w.u32(static_cast<std::uint32_t>(resources.size()));
    w.u32(0);  // the directory's size, once known
    const std::size_t entries = w.size();
    // Zeros hold the table's place, so offsets taken from here on are final. Two resources reserve
    // 40 bytes, and the first type starts at 56.
    for (std::size_t i = 0; i < resources.size() * EntrySize; ++i) w.u8(0);

    std::vector<std::uint32_t> typeAt, nameAt, dataAt;
    for (const Resource& r : resources) {
        w.align(4);
        typeAt.push_back(static_cast<std::uint32_t>(w.size()));
        w.raw(r.type);
        w.u8(0);
        if (r.name.empty()) {
            // Offset 0 marks a resource without a name. The header lies there, so no real name can
            // have that offset.
            nameAt.push_back(0);
        } else {
            w.align(4);
            nameAt.push_back(static_cast<std::uint32_t>(w.size()));
            w.raw(r.name);
            w.u8(0);
        }
    }
    for (const Resource& r : resources) {
        w.align(4);
        dataAt.push_back(static_cast<std::uint32_t>(w.size()));
        w.raw(r.data);
    }
    w.align(4);
    w.patch32(12, static_cast<std::uint32_t>(w.size()));
    for (std::size_t i = 0; i < resources.size(); ++i) {
        const std::size_t at = entries + i * EntrySize;
        w.patch32(at, typeAt[i]);
        w.patch32(at + 4, nameAt[i]);
        // An id set beside a name is written as 0, so it does not survive a round trip.
        w.patch32(at + 8, resources[i].name.empty() ? resources[i].id : 0);
        w.patch32(at + 12, dataAt[i]);
        w.patch32(at + 16, static_cast<std::uint32_t>(resources[i].data.size()));
    }
    return w.take();
}

bool decodeResources(std::string_view bytes, std::vector<Resource>& result, std::string& error) {
    result.clear();
    // Filled apart and moved over only on success: a failed decode leaves result empty, not half
    // filled.
    std::vector<Resource> out;
    ByteReader r(bytes);
    if (r.take(Magic.size()) != Magic) {
        error = "no resource directory";
        return false;
    }
    const std::uint32_t count = r.u32();
    const std::uint32_t size = r.u32();
    // The header test must come before the subtraction, which would wrap for a smaller size. A
    // size of 56 allows (56 - 16) / 20 = 2 entries.
    if (r.failed() || size > bytes.size() || size < HeaderSize || count > (size - HeaderSize) / EntrySize) {
        error = "the resource directory is cut short";
        return false;
    }
    // Offsets are held against the stated size, so padding behind the directory cannot pass as
    // content.
    const std::string_view directory = bytes.substr(0, size);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t typeAt = r.u32(), nameAt = r.u32(), id = r.u32(), dataAt = r.u32(),
                            dataSize = r.u32();
        Resource res;
        if (!textAt(directory, typeAt, res.type) || res.type.empty() ||
            (nameAt != 0 && (!textAt(directory, nameAt, res.name) || res.name.empty()))) {
            error = "resource " + std::to_string(i) + " has a broken type or name";
            return false;
        }
        // The sum of both 32-bit values could wrap and pass; the subtraction cannot after the
        // first test. In a directory of 100 bytes, data at 90 may have at most 10.
        if (dataAt > directory.size() || dataSize > directory.size() - dataAt) {
            error = "resource " + std::to_string(i) + " lies outside the directory";
            return false;
        }
        res.id = nameAt == 0 ? id : 0;
        res.data = std::string(directory.substr(dataAt, dataSize));
        out.push_back(std::move(res));
    }
    result = std::move(out);
    return true;
}

// A named resource is skipped even when its id field matches, and the first match wins. The
// pointer leads into the caller's span.
const Resource* findResource(std::span<const Resource> resources, std::string_view type, std::uint32_t id) {
    for (const Resource& r : resources)
        if (r.type == type && r.name.empty() && r.id == id) return &r;
    return nullptr;
}

const Resource* findResource(std::span<const Resource> resources, std::string_view type,
                             std::string_view name) {
    // Asking for an empty name finds nothing, since nameless resources are reached by id.
    for (const Resource& r : resources)
        if (r.type == type && !r.name.empty() && r.name == name) return &r;
    return nullptr;
}

bool readLibraryResources(const std::filesystem::path& file, std::vector<Resource>& out, std::string& error) {
    auto elf = ElfFile::read(file, error);
    if (!elf) return false;
    const auto section = elf->section(ResourceSectionName);
    if (!section) {
        error = file.string() + ": the file has no " + std::string(ResourceSectionName) + " section";
        return false;
    }
    if (!decodeResources(*section, out, error)) {
        error = file.string() + ": " + error;
        return false;
    }
    return true;
}

}  // namespace cab::os
