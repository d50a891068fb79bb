// The entry points of the page library, the only symbols it exports (orm_cabinet.map).
#include <cstdint>
#include <filesystem>
#include <string>

#include "packaging/class_factory.h"
#include "packaging/self_registration.h"
#include "platform/os/module_file.h"
#include "platform/os/registry_file.h"

extern "C" {

std::int32_t DllGetClassObject(const cab::Guid* clsid, const cab::Guid* iid, void** out) {
    return cab::packaging::getClassObject(clsid, iid, out).code;
}

std::int32_t DllCanUnloadNow() {
    return cab::packaging::canUnloadNow().code;
}

std::int32_t DllRegisterServer();
std::int32_t DllUnregisterServer();

}  // extern "C"

namespace {
// This very file, as the loader knows it, made absolute: hosts load it by that path.
std::filesystem::path thisLibrary() {
    const auto file = cab::os::moduleFileName(reinterpret_cast<const void*>(&DllRegisterServer));
    if (!file) return {};
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(*file, ec);
    return ec ? std::filesystem::path(*file) : absolute.lexically_normal();
}
}  // namespace

std::int32_t DllRegisterServer() {
    const auto library = thisLibrary();
    if (library.empty()) return cab::hr::Fail.code;
    std::string error;
    return cab::packaging::registerPage(cab::os::registryFilePath(), library, error).code;
}

std::int32_t DllUnregisterServer() {
    std::string error;
    return cab::packaging::unregisterPage(cab::os::registryFilePath(), error).code;
}
