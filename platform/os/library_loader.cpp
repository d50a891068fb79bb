/*
 * Loads server libraries by path and gets COM objects out of them. An object request runs through
 * three steps: inprocServerOf finds the library's path in the registry file, classFactoryOf loads
 * it and asks DllGetClassObject for a factory, and the factory creates the object. Each step stops
 * at the first failure and passes on its result and error text. Loaded handles are shared by the
 * whole process behind one mutex, while the resolver's last error is kept per thread.
 */
#include "platform/os/library_loader.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

#include "platform/automation/error_info.h"
#include "platform/os/registry_file.h"
#include "platform/text/hex.h"

namespace cab::os {
namespace fs = std::filesystem;

namespace {

// Guards the map of loaded libraries; loadLibrary holds it across dlopen too, so two threads
// asking for one path cannot both open it.
std::mutex& loadedMutex() {
    static std::mutex m;
    return m;
}

// Every library loaded so far, by its path: each is opened once and never closed.
std::map<std::string, void*>& loaded() {
    static std::map<std::string, void*> libraries;
    return libraries;
}

// Thread-local, so a failure on one thread does not replace the text another thread is about to
// read.
std::string& resolverError() {
    static thread_local std::string error;
    return error;
}

std::string hex(HResult hr) {
    return hexNumber(static_cast<std::uint32_t>(hr.code), 8);
}

}  // namespace

// The null check matters: glibc's dlsym takes a null handle as RTLD_DEFAULT and would search the
// whole program instead of one library.
void* Library::symbol(const char* name) const {
    return handle_ ? ::dlsym(handle_, name) : nullptr;
}

HResult loadLibrary(const fs::path& file, Library& out, std::string& error) {
    out = Library{};
    if (!file.is_absolute()) {
        error = file.string() + ": a library is loaded by its absolute path";
        return hr::ModuleNotFound;
    }
    // The normal form is the map key, so /a/./b.so and /a/b.so share one entry. Symbolic links are
    // not resolved here.
    const fs::path path = file.lexically_normal();
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        error = path.string() + ": no such library file";
        return hr::ModuleNotFound;
    }
    std::lock_guard lock(loadedMutex());
    // A new path gets a null entry at once, and `handle` refers into the map, so the dlopen result
    // is stored by assigning to it.
    void*& handle = loaded()[path.string()];
    if (!handle) {
        // Its own symbols stay its own: a second copy of the same library under another name is
        // another library.
        handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = ::dlerror();
            error = path.string() + ": the file does not load: " + (why ? why : "unknown reason");
            // Takes the null entry out again, so the map holds loaded libraries alone. `handle`
            // dangles from here on and must not be used.
            loaded().erase(path.string());
            return hr::BadExeFormat;
        }
    }
    out.handle_ = handle;
    out.file_ = path;
    return hr::Ok;
}

HResult registerServer(const fs::path& file, bool unregister, std::string& error) {
    Library library;
    if (const HResult hr = loadLibrary(file, library, error); hr.failed()) return hr;
    const char* name = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    const auto entry = library.entry<DllRegisterServerFn>(name);
    if (!entry) {
        error = library.file().string() + ": the library has no " + name;
        return hr::ProcNotFound;
    }
    (void)takeErrorInfo();
    const HResult result{entry()};
    // Taken after a success as well, so that a description left by this call is not found by a
    // later one.
    const auto info = takeErrorInfo();
    if (result.failed())
        error = info && !info->description.empty()
                    ? info->description
                    : library.file().string() + ": " + name + " failed with " + hex(result);
    return result;
}

HResult classFactoryOf(const fs::path& file, const Guid& clsid, Ref<ClassFactory>& out, std::string& error) {
    out = nullptr;
    Library library;
    if (const HResult hr = loadLibrary(file, library, error); hr.failed()) return hr;
    const auto entry = library.entry<DllGetClassObjectFn>("DllGetClassObject");
    if (!entry) {
        error = library.file().string() + ": the library has no DllGetClassObject";
        return hr::ProcNotFound;
    }
    void* p = nullptr;
    const HResult result{entry(&clsid, &IID_ClassFactory, &p)};
    if (result.failed()) {
        error =
            library.file().string() + ": no class factory for " + clsid.toString() + " (" + hex(result) + ")";
        return result;
    }
    // A success code with a null pointer counts as a failure, so callers may use `out` unchecked
    // after hr::Ok.
    if (!p) {
        error = library.file().string() + ": DllGetClassObject gave no factory";
        return hr::Pointer;
    }
    // By COM rules DllGetClassObject hands over a reference the caller owns; adopting it avoids
    // counting it twice.
    out = Ref<ClassFactory>::adopt(static_cast<ClassFactory*>(p));
    return hr::Ok;
}

HResult inprocServerOf(const fs::path& registry, const Guid& clsid, fs::path& out, std::string& error) {
    RegistryFile file;
    if (const HResult hr = RegistryFile::read(registry, file, error); hr.failed()) return hr;
    const auto server = file.value(classKey(clsid) + "\\InprocServer32");
    if (!server || server->empty()) {
        error = clsid.toString() + ": the registry " + registry.string() + " names no library for the class";
        return hr::ClassNotRegistered;
    }
    // The path is passed on as written. A relative one gets through here and is refused later by
    // loadLibrary.
    out = *server;
    return hr::Ok;
}

HResult createFromRegistry(const fs::path& registry, const Guid& clsid, const Guid& iid, void** out,
                           std::string& error) {
    if (!out) return hr::Pointer;
    *out = nullptr;
    fs::path file;
    if (const HResult hr = inprocServerOf(registry, clsid, file, error); hr.failed()) return hr;
    Ref<ClassFactory> factory;
    if (const HResult hr = classFactoryOf(file, clsid, factory, error); hr.failed()) return hr;
    // The factory reference is dropped on return, but the library stays loaded, so the new
    // object's code remains in place.
    const HResult result = factory->createInstance(nullptr, iid, out);
    if (result.failed())
        error = file.string() + ": creating " + clsid.toString() + " failed with " + hex(result);
    return result;
}

ClassResolverFn registryResolver() {
    return [](const Guid& clsid, const Guid& iid, void** out) -> HResult {
        std::string error;
        const HResult result = createFromRegistry(registryFilePath(), clsid, iid, out, error);
        resolverError() = result.ok() ? std::string() : error;
        return result;
    };
}

// The reference is to this thread's own string, which the next resolver call on the thread
// overwrites; copy it to keep the text.
const std::string& lastResolverError() {
    return resolverError();
}

}  // namespace cab::os
