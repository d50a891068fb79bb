/*
 * Gives a test a freshly loaded copy of the built page library and calls it through its exported
 * functions. The constructor copies and loads; the wrappers look an export up by name and turn its
 * raw result into an HResult, and factory builds on getClassObject.
 */
#include "tests/packaging/support/page_library.h"

#include <stdexcept>

#include "packaging/class_ids.h"

namespace cab::test {

std::filesystem::path builtPageLibrary() {
    return CABINET_OCX_PATH;
}

PageLibrary::PageLibrary(const std::string& fileName)
    : file_(folder_.path() / fileName),
      registry_(folder_.path() / "registry.txt"),
      setting_("CABINET_REGISTRY", registry_.c_str()) {
    // The members are set up in declaration order, so CABINET_REGISTRY already names this folder's
    // file when the library is loaded.
    std::filesystem::copy_file(builtPageLibrary(), file_);
    std::string error;
    if (os::loadLibrary(file_, library_, error).failed()) throw std::runtime_error(error);
}

HResult PageLibrary::getClassObject(const Guid& clsid, const Guid& iid, void** out) const {
    return HResult{library_.entry<os::DllGetClassObjectFn>("DllGetClassObject")(&clsid, &iid, out)};
}

HResult PageLibrary::canUnloadNow() const {
    return HResult{library_.entry<os::DllCanUnloadNowFn>("DllCanUnloadNow")()};
}

HResult PageLibrary::registerServer() const {
    return HResult{library_.entry<os::DllRegisterServerFn>("DllRegisterServer")()};
}

HResult PageLibrary::unregisterServer() const {
    return HResult{library_.entry<os::DllUnregisterServerFn>("DllUnregisterServer")()};
}

Ref<os::ClassFactory> PageLibrary::factory() const {
    void* p = nullptr;
    // A success code with a null pointer counts as a failure too.
    if (getClassObject(packaging::CLSID_Cabinet, os::IID_ClassFactory, &p).failed() || !p)
        throw std::runtime_error("the library hands out no factory for the page");
    // The reference that came with the pointer is taken over here, not added to.
    return Ref<os::ClassFactory>::adopt(static_cast<os::ClassFactory*>(p));
}

}  // namespace cab::test
