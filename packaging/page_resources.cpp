/*
 * Describes what the page library carries as resources: type library, interface records, toolbox
 * bitmap and version block. pageTypeLibrary and pageVersion fill plain descriptions, which
 * pageResources encodes into bytes for the resource section, while make_page_resources also turns
 * the same descriptions into the Windows sources. The identities come from class_ids.h, which
 * registration uses too.
 */
#include "packaging/page_resources.h"

#include <cstdint>
#include <cstdio>

#include "packaging/class_ids.h"
#include "packaging/toolbox_bitmap.h"

namespace cab::packaging {

os::TypeLibrary pageTypeLibrary() {
    using namespace os;
    TypeLibrary lib;
    lib.name = "XOrm_Cabinet";
    lib.helpString = "XOrm_Cabinet";
    lib.libid = LIBID_Cabinet;
    // Version 2.0 and locale 0x409 are repeated in the registration table and in the Windows
    // unregistration; a change here has to be made there as well.
    lib.major = 2;
    lib.minor = 0;
    lib.lcid = 0x409;
    lib.sysKind = SysKind::Win32;
    lib.flags = libflag::Control;
    lib.imports = {{LIBID_StandardAutomation, 2, 0, "stdole2.tlb"}};

    TypeDescription iface;
    iface.kind = TypeKind::Interface;
    iface.name = "_Cabinet";
    iface.guid = IID_CabinetInterface;
    iface.flags = typeflag::Hidden | typeflag::Dual | typeflag::NonExtensible | typeflag::Automation;
    iface.base = {0, "IDispatch"};

    TypeDescription events;
    events.kind = TypeKind::DispInterface;
    events.name = "__Cabinet";
    events.guid = DIID_CabinetEvents;
    events.flags = typeflag::Hidden | typeflag::NonExtensible;

    TypeDescription cls;
    cls.kind = TypeKind::CoClass;
    cls.name = "Cabinet";
    cls.guid = CLSID_Cabinet;
    cls.flags = typeflag::Control;
    // The names have to match those of the two descriptions above. Source marks the interface the
    // class calls and the host implements.
    cls.implemented = {{"_Cabinet", implflag::Default}, {"__Cabinet", implflag::Default | implflag::Source}};

    lib.types = {std::move(iface), std::move(events), std::move(cls)};
    return lib;
}

os::VersionInfo pageVersion() {
    constexpr std::uint16_t major = CABINET_VERSION_MAJOR, minor = CABINET_VERSION_MINOR,
                            patch = CABINET_VERSION_PATCH;
    // The version texts give the minor version in two digits: 2.1 reads "2.01".
    char text[16];
    // Two 16-bit numbers give at most 11 characters, so the buffer holds them. The patch number is
    // left out of the text: 2.1.3 also reads "2.01".
    std::snprintf(text, sizeof text, "%u.%02u", unsigned{major}, unsigned{minor});
    os::VersionInfo v;
    v.fileVersion = {major, minor, patch, 0};
    v.productVersion = {major, minor, patch, 0};
    v.fileOs = os::VersionInfo::OsWin32;
    v.fileType = os::VersionInfo::TypeDll;
    v.language = 0x0407;
    v.codePage = 1200;
    // The language and code page above as hexadecimal digits: 0407, then 1200 as 04B0.
    v.tableName = "040704B0";
    v.strings = {
        {"CompanyName", "The Cabinet project"},
        {"FileVersion", text},
        {"InternalName", "Orm_Cabinet"},
        {"LegalCopyright", "Copyright the Cabinet project's authors"},
        {"OriginalFilename", "Orm_Cabinet.ocx"},
        {"ProductName", "Orm_Cabinet"},
        {"ProductVersion", text},
        {"OLESelfRegister", ""},
    };
    return v;
}

std::string iidRecord(const Guid& iid) {
    // The length 16 with its lowest byte first. The list form keeps the zero bytes, at which a
    // string literal would end; the whole record is 20 bytes.
    std::string record = {16, 0, 0, 0};
    for (std::uint8_t b : iid.bytes()) record += static_cast<char>(b);
    return record;
}

std::vector<os::Resource> pageResources() {
    // The bitmap's id, 30000, is also written out in the ToolboxBitmap32 value of the registration
    // table.
    return {
        {std::string(os::TypeLibraryResource), "", TypeLibraryId, os::encodeTypeLibrary(pageTypeLibrary())},
        {IidRecordType, "", InterfaceRecordId, iidRecord(IID_CabinetInterface)},
        {SourceIidRecordType, "", InterfaceRecordId, iidRecord(DIID_CabinetEvents)},
        {std::string(os::BitmapResource), "", ToolboxBitmapId, toolboxBitmap()},
        {std::string(os::VersionResource), "", VersionId, os::encodeVersionInfo(pageVersion())},
    };
}

}  // namespace cab::packaging
