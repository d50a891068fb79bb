#include "packaging/windows_resources.h"

#include <cstdint>
#include <cstring>
#include <sstream>

#include "platform/text/hex.h"

namespace cab::packaging {
namespace {

std::string bare(const Guid& g) {
    const std::string braced = g.toString();
    return braced.substr(1, braced.size() - 2);
}

std::string attributes(std::uint32_t flags, bool dispinterface) {
    std::string out;
    const auto add = [&](const char* a) { out += std::string(", ") + a; };
    if (flags & os::typeflag::Hidden) add("hidden");
    if (flags & os::typeflag::Control) add("control");
    if (flags & os::typeflag::Dual) add("dual");
    // widl refuses the flag on a dispinterface: settleTypeFlags sets it afterwards.
    if ((flags & os::typeflag::NonExtensible) && !dispinterface) add("nonextensible");
    if (flags & os::typeflag::Automation) add("oleautomation");
    return out;
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string numbers(const std::array<std::uint16_t, 4>& v) {
    return std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " + std::to_string(v[2]) + ", " +
           std::to_string(v[3]);
}

std::int32_t at32(const std::string& b, std::size_t offset) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(b[offset + static_cast<std::size_t>(i)]);
    return static_cast<std::int32_t>(v);
}

void put32(std::string& b, std::size_t offset, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[offset + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

std::string idlOf(const os::TypeLibrary& library) {
    std::ostringstream idl;
    idl << "// The page's type library, written from its one description; do not edit.\n"
        << "import \"oaidl.idl\";\nimport \"ocidl.idl\";\n\n"
        << "[\n    uuid(" << bare(library.libid) << "),\n    version(" << library.major << "."
        << library.minor << "),\n    lcid(" << hexNumber(library.lcid, 3) << "),\n    helpstring("
        << quoted(library.helpString) << ")"
        << ((library.flags & os::libflag::Control) ? ",\n    control" : "") << "\n]\nlibrary " << library.name
        << "\n{\n";
    for (const os::TypeLibraryImport& i : library.imports) idl << "    importlib(\"" << i.file << "\");\n";
    for (const os::TypeDescription& t : library.types) {
        const bool dispinterface = t.kind == os::TypeKind::DispInterface;
        idl << "\n    [uuid(" << bare(t.guid) << ")" << attributes(t.flags, dispinterface);
        if (t.kind == os::TypeKind::CoClass && !(t.flags & os::typeflag::CanCreate)) idl << ", noncreatable";
        idl << "]\n";
        switch (t.kind) {
            case os::TypeKind::Interface:
                idl << "    interface " << t.name << " : " << (t.base.name.empty() ? "IUnknown" : t.base.name)
                    << "\n    {\n    };\n";
                break;
            case os::TypeKind::DispInterface:
                idl << "    dispinterface " << t.name << "\n    {\n    properties:\n    methods:\n    };\n";
                break;
            case os::TypeKind::CoClass:
                idl << "    coclass " << t.name << "\n    {\n";
                for (const os::ImplementedType& i : t.implemented) {
                    const os::TypeDescription* of = library.find(i.name);
                    idl << "        [" << ((i.flags & os::implflag::Default) ? "default" : "")
                        << ((i.flags & os::implflag::Source) ? ", source" : "") << "] "
                        << (of && of->kind == os::TypeKind::DispInterface ? "dispinterface " : "interface ")
                        << i.name << ";\n";
                }
                idl << "    };\n";
                break;
            default:
                break;
        }
    }
    idl << "};\n";
    return idl.str();
}

std::string resourceScriptOf(const os::VersionInfo& version, const std::string& typeLibrary,
                             const std::string& bitmap, const std::string& iidRecord,
                             const std::string& sourceIidRecord) {
    std::ostringstream rc;
    rc << "// The page library's resources, written from their one description; do not edit.\n"
       << "1 TYPELIB " << quoted(typeLibrary) << "\n"
       << "30000 BITMAP " << quoted(bitmap) << "\n"
       << "1 _IID_CABINET " << quoted(iidRecord) << "\n"
       << "1 _SRCIID_CABINET " << quoted(sourceIidRecord) << "\n\n"
       << "1 VERSIONINFO\nFILEVERSION " << numbers(version.fileVersion) << "\nPRODUCTVERSION "
       << numbers(version.productVersion) << "\nFILEOS " << hexNumber(version.fileOs, 1) << "\nFILETYPE "
       << hexNumber(version.fileType, 1) << "\nBEGIN\n    BLOCK \"StringFileInfo\"\n    BEGIN\n        BLOCK "
       << quoted(version.tableName) << "\n        BEGIN\n";
    for (const auto& [key, text] : version.strings)
        rc << "            VALUE " << quoted(key) << ", " << quoted(text) << "\n";
    rc << "        END\n    END\n    BLOCK \"VarFileInfo\"\n    BEGIN\n        VALUE \"Translation\", "
       << hexNumber(version.language, 4) << ", " << version.codePage << "\n    END\nEND\n";
    return rc.str();
}

bool settleTypeFlags(std::string& tlb, const os::TypeLibrary& library, std::string& error) {
    // A type library file: its header, an offset per type into the type table, then the directory
    // of its fifteen segments, of which the first is the type table and the sixth the GUID table.
    // Each type's record holds the offset of its GUID in that table (0x2C) and its flags (0x30).
    constexpr std::size_t HeaderSize = 0x54;
    if (tlb.size() < HeaderSize || tlb.compare(0, 4, "MSFT") != 0) {
        error = "not a type library file";
        return false;
    }
    const std::int32_t varflags = at32(tlb, 0x14);
    const std::int32_t types = at32(tlb, 0x20);
    std::size_t offsets = HeaderSize + ((varflags & 0x100) ? 4 : 0);
    const std::size_t segments = offsets + 4 * static_cast<std::size_t>(types);
    if (types < 0 || segments + std::size_t{15} * 16 > tlb.size()) {
        error = "the type library is cut short";
        return false;
    }
    const std::size_t typeTable = static_cast<std::size_t>(at32(tlb, segments));
    const std::size_t guidTable = static_cast<std::size_t>(at32(tlb, segments + std::size_t{5} * 16));
    for (const os::TypeDescription& t : library.types) {
        bool found = false;
        for (std::int32_t i = 0; i < types && !found; ++i) {
            const std::size_t record =
                typeTable +
                static_cast<std::size_t>(at32(tlb, offsets + std::size_t{4} * static_cast<std::size_t>(i)));
            if (record + 0x64 > tlb.size()) break;
            const std::size_t guid = guidTable + static_cast<std::size_t>(at32(tlb, record + 0x2C));
            if (guid + 16 > tlb.size()) continue;
            const auto bytes = t.guid.bytes();
            if (std::memcmp(tlb.data() + guid, bytes.data(), 16) != 0) continue;
            put32(tlb, record + 0x30, t.flags);
            found = true;
        }
        if (!found) {
            error = "the type library has no " + t.name;
            return false;
        }
    }
    return true;
}

}  // namespace cab::packaging
