/*
 * Holds the page's registry layout as data and leaves the registry itself untouched.
 * pageRegistration lists the keys to write and pageRegistrationTrees the roots to remove; both
 * build their paths with the same helpers, so the two stay in step. Keys are relative to
 * HKEY_CLASSES_ROOT, which the callers supply.
 */
#include "packaging/registration_table.h"

#include "packaging/class_ids.h"

namespace cab::packaging {
namespace {

// The marshalers of automation interfaces: a dual one through its type library, a pure dispatch
// interface through IDispatch.
constexpr const char* TypeLibraryMarshaler = "{00020424-0000-0000-C000-000000000046}";
constexpr const char* DispatchMarshaler = "{00020420-0000-0000-C000-000000000046}";
// Has to agree with the major and minor version in pageTypeLibrary.
constexpr const char* Version = "2.0";
constexpr const char* Locale = "409";  // the type library's own, 0x409, in the registry's hexadecimal

std::string classKey() {
    return "CLSID\\" + CLSID_Cabinet.toString();
}
// Ends at the version, so removing this tree leaves other versions under the same library identity
// alone.
std::string typeLibKey() {
    return "TypeLib\\" + LIBID_Cabinet.toString() + "\\" + Version;
}
std::string interfaceKey(const Guid& iid) {
    return "Interface\\" + iid.toString();
}

}  // namespace

std::vector<RegistrationKey> pageRegistration(const std::string& library, const std::string& folder) {
    const std::string clsid = CLSID_Cabinet.toString();
    const std::string libid = LIBID_Cabinet.toString();
    const std::string cls = classKey();
    const std::string progId = ProgId_Cabinet;
    // Some numbers here have a twin elsewhere: 131473 is 0x20191, the MiscStatus the Windows class
    // object serves, and 30000 is ToolboxBitmapId.
    std::vector<RegistrationKey> out = {
        {progId, {{"@", "Cabinet"}}},
        {progId + "\\CLSID", {{"@", clsid}}},
        {cls, {{"@", "Cabinet"}}},
        {cls + "\\ProgID", {{"@", ProgId_Cabinet}}},
        {cls + "\\InprocServer32", {{"@", library}, {"ThreadingModel", "Apartment"}}},
        {cls + "\\Control", {}},
        {cls + "\\MiscStatus", {{"@", "0"}}},
        // Activates when visible, sets its client site first, acts like a label, can be inside-out.
        {cls + "\\MiscStatus\\1", {{"@", "131473"}}},
        {cls + "\\ToolboxBitmap32", {{"@", library + ", 30000"}}},
        {cls + "\\TypeLib", {{"@", libid}}},
        {cls + "\\Version", {{"@", Version}}},
        {typeLibKey(), {{"@", "XOrm_Cabinet"}}},
        {typeLibKey() + "\\" + Locale + "\\win32", {{"@", library}}},
        {typeLibKey() + "\\FLAGS", {{"@", "2"}}},
        {typeLibKey() + "\\HELPDIR", {{"@", folder}}},
    };
    struct Interface {
        Guid iid;
        const char* name;
        const char* marshaler;
    };
    // Four keys for each interface, so the two add 8 to the 15 above. The TypeLib key leads the
    // type-library marshaler to the description it works from.
    for (const Interface& i : {Interface{IID_CabinetInterface, "_Cabinet", TypeLibraryMarshaler},
                               Interface{DIID_CabinetEvents, "__Cabinet", DispatchMarshaler}}) {
        const Guid& iid = i.iid;
        const char* const name = i.name;
        const char* const marshaler = i.marshaler;
        out.push_back({interfaceKey(iid), {{"@", name}}});
        out.push_back({interfaceKey(iid) + "\\ProxyStubClsid", {{"@", marshaler}}});
        out.push_back({interfaceKey(iid) + "\\ProxyStubClsid32", {{"@", marshaler}}});
        out.push_back({interfaceKey(iid) + "\\TypeLib", {{"@", libid}, {"Version", Version}}});
    }
    return out;
}

// Only the start of the key counts: the class's own TypeLib subkey begins with "CLSID\" and so is
// not taken for one of these.
bool typeLibraryWrites(const std::string& key) {
    return key.starts_with("TypeLib\\") || key.starts_with("Interface\\");
}

std::vector<std::string> pageRegistrationTrees() {
    // Roots are enough, since their subkeys, such as InprocServer32, go with them. A key added to
    // pageRegistration outside these five trees needs its root added here, or it stays behind
    // after unregistration.
    return {ProgId_Cabinet, classKey(), typeLibKey(), interfaceKey(IID_CabinetInterface),
            interfaceKey(DIID_CabinetEvents)};
}

}  // namespace cab::packaging
