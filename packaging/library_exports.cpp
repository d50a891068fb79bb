// The entry points of the page library, the only symbols it exports (orm_cabinet.map).
#include <cstdint>
#include <filesystem>
#include <string>

#include "packaging/class_factory.h"
#include "packaging/self_registration.h"
#include "platform/automation/error_info.h"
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

namespace {
// Why a registration failed, left for the caller as a failing COM object leaves it.
std::int32_t answer(cab::HResult hr, std::string error) {
    if (hr.failed()) cab::setErrorInfo(std::move(error), "Orm_Cabinet");
    return hr.code;
}
}  // namespace

std::int32_t DllRegisterServer() {
    const auto library = thisLibrary();
    if (library.empty()) return answer(cab::hr::Fail, "the library cannot tell its own file");
    std::string error;
    const cab::HResult hr = cab::packaging::registerPage(cab::os::registryFilePath(), library, error);
    return answer(hr, std::move(error));
}

std::int32_t DllUnregisterServer() {
    std::string error;
    const cab::HResult hr = cab::packaging::unregisterPage(cab::os::registryFilePath(), error);
    return answer(hr, std::move(error));
}
