// A library file read as data: its ELF headers, its resource directory and the resources in it, on
// any bytes. Everything is refused or read, nothing is read outside the input, and what is read
// lays out again as it was.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/os/elf_file.h"
#include "platform/os/resource_directory.h"
#include "platform/os/type_library.h"
#include "platform/os/version_info.h"

namespace {

using namespace cab::os;

void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "library_file_fuzz: %s\n", what);
    std::abort();
}

void readResources(std::string_view bytes) {
    std::vector<Resource> resources;
    std::string error;
    if (!decodeResources(bytes, resources, error)) return;
    std::vector<Resource> again;
    check(decodeResources(encodeResources(resources), again, error) && again == resources,
          "a resource directory does not lay out again");
    for (const Resource& r : resources) {
        if (auto lib = decodeTypeLibrary(r.data, error))
            check(encodeTypeLibrary(*lib) == r.data, "a type library does not lay out again");
        if (auto version = decodeVersionInfo(r.data, error))
            check(encodeVersionInfo(*version) == r.data, "a version block does not lay out again");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (auto elf = ElfFile::fromBytes(bytes, error)) {
        (void)elf->dynamicSymbols();
        (void)elf->symbols();
        if (auto section = elf->section(ResourceSectionName)) readResources(*section);
    }
    // The same bytes as a bare directory and as each kind of resource.
    readResources(bytes);
    if (auto lib = decodeTypeLibrary(bytes, error)) check(encodeTypeLibrary(*lib) == bytes, "type library");
    if (auto version = decodeVersionInfo(bytes, error))
        check(encodeVersionInfo(*version) == bytes, "version block");
    return 0;
}
