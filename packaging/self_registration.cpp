#include "packaging/self_registration.h"

#include "packaging/class_ids.h"

namespace cab::packaging {
namespace {
const std::string Root = "HKEY_CLASSES_ROOT\\";
// The standard marshaller of automation interfaces.
constexpr const char* AutomationProxy = "{00020424-0000-0000-C000-000000000046}";
constexpr const char* Version = "2.0";

std::string typeLibKey() {
    return Root + "TypeLib\\" + LIBID_Cabinet.toString() + "\\" + Version;
}
std::string interfaceKey(const Guid& iid) {
    return Root + "Interface\\" + iid.toString();
}
}  // namespace

std::vector<RegistryEntry> registrationOf(const std::filesystem::path& library) {
    const std::string file = library.string();
    const std::string clsid = CLSID_Cabinet.toString();
    const std::string libid = LIBID_Cabinet.toString();
    const std::string cls = os::classKey(CLSID_Cabinet);
    const std::string progId = Root + ProgId_Cabinet;
    std::vector<RegistryEntry> out = {
        {progId, {{"@", "Cabinet"}}},
        {progId + "\\CLSID", {{"@", clsid}}},
        {cls, {{"@", "Cabinet"}}},
        {cls + "\\ProgID", {{"@", ProgId_Cabinet}}},
        {cls + "\\InprocServer32", {{"@", file}, {"ThreadingModel", "Apartment"}}},
        {cls + "\\Control", {}},
        {cls + "\\MiscStatus", {{"@", "0"}}},
        // Activates when visible, sets its client site first, acts like a label, can be inside-out.
        {cls + "\\MiscStatus\\1", {{"@", "131473"}}},
        {cls + "\\ToolboxBitmap32", {{"@", file + ", 30000"}}},
        {cls + "\\TypeLib", {{"@", libid}}},
        {cls + "\\Version", {{"@", Version}}},
        {typeLibKey(), {{"@", "XOrm_Cabinet"}}},
        {typeLibKey() + "\\0\\win32", {{"@", file}}},
        {typeLibKey() + "\\FLAGS", {{"@", "2"}}},
        {typeLibKey() + "\\HELPDIR", {{"@", ""}}},
    };
    for (const auto& [iid, name] :
         {std::pair{IID_CabinetInterface, "_Cabinet"}, std::pair{DIID_CabinetEvents, "__Cabinet"}}) {
        out.push_back({interfaceKey(iid), {{"@", name}}});
        out.push_back({interfaceKey(iid) + "\\ProxyStubClsid32", {{"@", AutomationProxy}}});
        out.push_back({interfaceKey(iid) + "\\TypeLib", {{"@", libid}, {"Version", Version}}});
    }
    return out;
}

std::vector<std::string> registeredTrees() {
    return {Root + ProgId_Cabinet, os::classKey(CLSID_Cabinet), typeLibKey(),
            interfaceKey(IID_CabinetInterface), interfaceKey(DIID_CabinetEvents)};
}

HResult registerPage(const std::filesystem::path& registry, const std::filesystem::path& library,
                     std::string& error) {
    const auto entries = registrationOf(library);
    return os::updateRegistryFile(
        registry,
        [&](os::RegistryFile& file) {
            for (const RegistryEntry& e : entries) file.setKey(e.key, e.values);
        },
        error);
}

HResult unregisterPage(const std::filesystem::path& registry, std::string& error) {
    return os::updateRegistryFile(
        registry,
        [](os::RegistryFile& file) {
            for (const std::string& tree : registeredTrees()) (void)file.removeTree(tree);
        },
        error);
}

}  // namespace cab::packaging
