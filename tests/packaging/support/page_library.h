#pragma once

#include <filesystem>
#include <string>

#include "platform/os/library_loader.h"
#include "tests/support/project_folder.h"
#include "tests/support/scoped_environment.h"

namespace cab::test {

// The page library this build made.
[[nodiscard]] std::filesystem::path builtPageLibrary();

// A copy of the built page library under a name of its own, in a folder of its own, loaded: a
// library of its own to the loader, so its module state and counters start afresh. Its registry
// file (CABINET_REGISTRY, for as long as this lives) is in the same folder, empty at first.
class PageLibrary {
  public:
    explicit PageLibrary(const std::string& fileName = "Orm_Cabinet.ocx");

    [[nodiscard]] const std::filesystem::path& file() const { return file_; }
    [[nodiscard]] const std::filesystem::path& registry() const { return registry_; }
    [[nodiscard]] const ProjectFolder& folder() const { return folder_; }

    // The library's own entry points.
    [[nodiscard]] HResult getClassObject(const Guid& clsid, const Guid& iid, void** out) const;
    [[nodiscard]] HResult canUnloadNow() const;
    [[nodiscard]] HResult registerServer() const;
    [[nodiscard]] HResult unregisterServer() const;

    // Its class factory for the page.
    [[nodiscard]] Ref<os::ClassFactory> factory() const;

  private:
    ProjectFolder folder_;
    std::filesystem::path file_;
    std::filesystem::path registry_;
    ScopedEnvironment setting_;
    os::Library library_;
};

}  // namespace cab::test
