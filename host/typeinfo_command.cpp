/*
 * Prints what the resource section of a library file holds to `out`, and complaints to `err`.
 * runTypeinfo reads the whole list first, then picks a printer by the resource's type; a type with
 * no printer gets a line with its size. The printers decode `r.data` themselves and return false
 * when it does not fit their format, which turns the exit code to 1 but does not stop the run.
 * addTypeinfoCommand ties this to the command line.
 */
#include "host/typeinfo_command.h"

#include <iostream>
#include <memory>
#include <string>

#include "packaging/page_resources.h"
#include "platform/os/byte_io.h"
#include "platform/os/resource_directory.h"
#include "platform/os/type_library.h"
#include "platform/os/version_info.h"
#include "platform/text/hex.h"

namespace cab::host {
namespace {

// A resource goes by a name or by a number: an empty name means that the id stands for it.
std::string resourceName(const os::Resource& r) {
    return r.type + " " + (r.name.empty() ? std::to_string(r.id) : r.name);
}

void printType(const os::TypeLibrary& lib, const os::TypeDescription& t, std::ostream& out) {
    out << "  " << os::typeKindName(t.kind) << " " << t.name << " " << t.guid.toString() << "\n";
    out << "    flags: " << os::typeFlagNames(t.flags);
    // The lack of CanCreate is told for a coclass alone; other kinds are printed without the
    // remark.
    if (t.kind == os::TypeKind::CoClass && !(t.flags & os::typeflag::CanCreate)) out << " (not creatable)";
    out << "\n";
    if (!t.base.name.empty()) {
        // Any other value is an index into lib.imports, so this test has to come before the
        // subscript below.
        const bool own = t.base.library == os::TypeReference::ThisLibrary;
        out << "    derives from " << t.base.name << " ("
            << (own ? lib.name : lib.imports[t.base.library].file) << ")\n";
    }
    for (const os::ImplementedType& i : t.implemented)
        out << "    implements " << i.name << " (" << os::implementationFlagNames(i.flags) << ")\n";
    // A coclass is described by the interfaces it implements, printed above; the member list is
    // for the other kinds.
    if (t.kind == os::TypeKind::CoClass) return;
    out << "    members: " << t.members.size() << "\n";
    for (const os::TypeMember& m : t.members) {
        out << "      " << m.id << " " << m.name << "(";
        for (std::size_t i = 0; i < m.parameters.size(); ++i)
            out << (i ? ", " : "") << m.parameters[i].name << ":" << m.parameters[i].type;
        out << ") kinds " << m.invokeKinds << " result " << m.resultType << "\n";
    }
}

bool printTypeLibrary(const os::Resource& r, std::ostream& out, std::ostream& err) {
    std::string error;
    const auto lib = os::decodeTypeLibrary(r.data, error);
    if (!lib) {
        err << "cabinet: " << resourceName(r) << ": " << error << "\n";
        return false;
    }
    out << "type library " << lib->name << " \"" << lib->helpString << "\"\n";
    out << "  LIBID " << lib->libid.toString() << ", version " << lib->major << "." << lib->minor << ", lcid "
        << hexNumber(lib->lcid, 4) << ", " << os::sysKindName(lib->sysKind)
        << ", flags: " << os::libraryFlagNames(lib->flags) << "\n";
    for (const os::TypeLibraryImport& i : lib->imports)
        out << "  imports " << i.file << " " << i.libid.toString() << " version " << i.major << "." << i.minor
            << "\n";
    for (const os::TypeDescription& t : lib->types) printType(*lib, t, out);
    return true;
}

// The record is a four-byte length, which must be 16, and the 16 bytes of a GUID: 20 bytes and
// nothing after them.
bool printIidRecord(const os::Resource& r, std::ostream& out, std::ostream& err) {
    os::ByteReader reader(r.data);
    const std::uint32_t length = reader.u32();
    const Guid iid = reader.guid();
    if (reader.failed() || !reader.atEnd() || length != 16) {
        err << "cabinet: " << resourceName(r) << ": not a record of an interface identity\n";
        return false;
    }
    out << "record " << resourceName(r) << ": " << r.data.size() << " bytes, length " << length << ", "
        << iid.toString() << "\n";
    return true;
}

// A BMP file starts with a 14-byte file header, "BM" and 12 bytes skipped here; then come the info
// header's own size, width, height, planes (skipped) and bits per pixel.
bool printBitmap(const os::Resource& r, std::ostream& out, std::ostream& err) {
    os::ByteReader reader(r.data);
    const bool file = reader.take(2) == "BM";
    (void)reader.take(12);
    const std::uint32_t header = reader.u32();
    const std::int32_t width = reader.i32();
    const std::int32_t height = reader.i32();
    (void)reader.u16();
    const std::uint16_t depth = reader.u16();
    // A size under 40 is an older header, such as the 12-byte one whose width and height take two
    // bytes, so the values read above would not be its dimensions.
    if (!file || reader.failed() || header < 40) {
        err << "cabinet: " << resourceName(r) << ": not a bitmap file\n";
        return false;
    }
    // A negative height marks rows stored top down; -16 is printed as 16.
    out << "bitmap " << r.id << ": " << width << " x " << (height < 0 ? -height : height) << " pixels, "
        << depth << " bits per pixel\n";
    return true;
}

bool printVersion(const os::Resource& r, std::ostream& out, std::ostream& err) {
    std::string error;
    const auto v = os::decodeVersionInfo(r.data, error);
    if (!v) {
        err << "cabinet: " << resourceName(r) << ": " << error << "\n";
        return false;
    }
    const char* osName = v->fileOs == os::VersionInfo::OsWin32 ? "Win32" : "other";
    const char* typeName = v->fileType == os::VersionInfo::TypeDll ? "DLL" : "other";
    out << "version block\n";
    out << "  file version " << os::versionText(v->fileVersion) << ", product version "
        << os::versionText(v->productVersion) << ", file OS " << osName << ", file type " << typeName << "\n";
    out << "  language " << hexNumber(v->language, 4) << ", code page " << v->codePage << ", string table "
        << v->tableName << "\n";
    for (const auto& [key, value] : v->strings) out << "    " << key << " = \"" << value << "\"\n";
    return true;
}

}  // namespace

int runTypeinfo(const std::filesystem::path& file, std::ostream& out, std::ostream& err) {
    std::vector<os::Resource> resources;
    std::string error;
    if (!os::readLibraryResources(file, resources, error)) {
        err << "cabinet: " << error << "\n";
        return 1;
    }
    out << file.string() << ": " << resources.size() << " resources in " << os::ResourceSectionName << "\n";
    bool ok = true;
    for (const os::Resource& r : resources) {
        // The printer's call stands left of `&&`, so it runs even when an earlier resource has
        // failed; the other way round, the first failure would silence the rest.
        if (r.type == os::TypeLibraryResource)
            ok = printTypeLibrary(r, out, err) && ok;
        else if (r.type == packaging::IidRecordType || r.type == packaging::SourceIidRecordType)
            ok = printIidRecord(r, out, err) && ok;
        else if (r.type == os::BitmapResource)
            ok = printBitmap(r, out, err) && ok;
        else if (r.type == os::VersionResource)
            ok = printVersion(r, out, err) && ok;
        else
            out << "resource " << resourceName(r) << ": " << r.data.size() << " bytes\n";
    }
    return ok ? 0 : 1;
}

void addTypeinfoCommand(CLI::App& app, int& exitCode) {
    // CLI11 writes the argument here while parsing, after this function has returned, so the
    // callback shares ownership of the string.
    auto file = std::make_shared<std::string>();
    CLI::App* cmd =
        app.add_subcommand("typeinfo", "Print a library file's type information and resources, read as data");
    cmd->add_option("FILE", *file, "the library file")->required();
    // `exitCode` is captured by reference and has to outlive the parse.
    cmd->callback([file, &exitCode] { exitCode = runTypeinfo(*file, std::cout, std::cerr); });
}

}  // namespace cab::host
