/*
 * Applies the registration table to a registry kept in a file. registrationOf and registeredTrees
 * put the root before the table's relative keys, and registerPage and unregisterPage pass the
 * edits to os::updateRegistryFile, whose result and error text go back to the caller.
 */
#include "packaging/self_registration.h"

#include "packaging/registration_table.h"

namespace cab::packaging {
namespace {
const std::string Root = "HKEY_CLASSES_ROOT\\";
}  // namespace

std::vector<RegistryEntry> registrationOf(const std::filesystem::path& library) {
    std::vector<RegistryEntry> out;
    // The folder comes from the path itself: /opt/cab/page.so gives /opt/cab. The table is a
    // temporary that lives through the loop, so its strings can be moved out.
    for (RegistrationKey& k : pageRegistration(library.string(), library.parent_path().string())) {
        RegistryEntry e{Root + k.key, {}};
        for (RegistrationValue& v : k.values) e.values.push_back({std::move(v.name), std::move(v.data)});
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<std::string> registeredTrees() {
    std::vector<std::string> out;
    for (const std::string& tree : pageRegistrationTrees()) out.push_back(Root + tree);
    return out;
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
            // The result is dropped so that one tree's outcome does not keep the others from being
            // removed.
            for (const std::string& tree : registeredTrees()) (void)file.removeTree(tree);
        },
        error);
}

}  // namespace cab::packaging
