#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/automation/guid.h"
#include "platform/automation/hresult.h"
#include "platform/os/class_factory.h"
#include "platform/os/class_registry.h"

namespace cab::os {

// The entry points of an in-process server library. They have C linkage and return HRESULT codes.
using DllGetClassObjectFn = std::int32_t (*)(const Guid* clsid, const Guid* iid, void** out);
using DllCanUnloadNowFn = std::int32_t (*)();
using DllRegisterServerFn = std::int32_t (*)();
using DllUnregisterServerFn = std::int32_t (*)();

// A library loaded by its path. A loaded library stays loaded until the process ends: objects it
// made may live anywhere, and code of it may still be on a stack.
class Library {
  public:
    [[nodiscard]] const std::filesystem::path& file() const { return file_; }
    // The address of an exported symbol, or null.
    [[nodiscard]] void* symbol(const char* name) const;
    template <class Fn>
    [[nodiscard]] Fn entry(const char* name) const {
        return reinterpret_cast<Fn>(symbol(name));
    }

  private:
    friend HResult loadLibrary(const std::filesystem::path&, Library&, std::string&);
    void* handle_ = nullptr;
    std::filesystem::path file_;
};

// Loads the library at `file`, an absolute path, or finds it loaded already. Results: ok;
// hr::ModuleNotFound when there is no such file (or the path is relative: libraries are not looked
// for on a search path); hr::BadExeFormat when the file does not load. `error` says why.
[[nodiscard]] HResult loadLibrary(const std::filesystem::path& file, Library& out, std::string& error);

// Calls the library's DllRegisterServer or, with `unregister`, its DllUnregisterServer, and returns
// what it returned; hr::ProcNotFound when it lacks the entry point. A failure's `error` is the
// description the library left in the thread's error info, else the call that failed.
[[nodiscard]] HResult registerServer(const std::filesystem::path& file, bool unregister, std::string& error);

// The class factory of `clsid` from the library at `file` (its DllGetClassObject).
[[nodiscard]] HResult classFactoryOf(const std::filesystem::path& file, const Guid& clsid,
                                     Ref<ClassFactory>& out, std::string& error);

// The in-process server library the registry file names for `clsid`. hr::ClassNotRegistered when it
// names none; hr::ReadRegistryDb when the registry file cannot be read.
[[nodiscard]] HResult inprocServerOf(const std::filesystem::path& registry, const Guid& clsid,
                                     std::filesystem::path& out, std::string& error);

// Creates an object of class `clsid` as interface `iid` from the library the registry file names.
[[nodiscard]] HResult createFromRegistry(const std::filesystem::path& registry, const Guid& clsid,
                                         const Guid& iid, void** out, std::string& error);

// The class registry's resolver for classes of libraries: reads the registry file at
// registryFilePath() each time it is asked.
[[nodiscard]] ClassResolverFn registryResolver();
// Why the resolver last failed on this thread (empty after a success).
[[nodiscard]] const std::string& lastResolverError();

}  // namespace cab::os
