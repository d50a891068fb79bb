#pragma once

#include <filesystem>
#include <string>

#include "tests/support/project_folder.h"
#include "tests/support/scoped_environment.h"

namespace cab::test {

// For one test of the host: a copy of the built page library of its own (CABINET_OCX) and a
// registry file of its own (CABINET_REGISTRY), in a folder that goes afterwards. A fresh copy is a
// fresh library to the loader, with no module state left from another test.
class PageLibraryCopy {
  public:
    explicit PageLibraryCopy(const std::string& fileName = "Orm_Cabinet.ocx");

    [[nodiscard]] const std::filesystem::path& file() const { return file_; }
    [[nodiscard]] const std::filesystem::path& registry() const { return registry_; }
    [[nodiscard]] const ProjectFolder& folder() const { return folder_; }
    // The registry file's text, empty when there is none.
    [[nodiscard]] std::string registryText() const;

  private:
    ProjectFolder folder_;
    std::filesystem::path file_;
    std::filesystem::path registry_;
    ScopedEnvironment library_;
    ScopedEnvironment registrySetting_;
};

}  // namespace cab::test
