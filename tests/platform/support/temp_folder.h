#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace cab::test {

// A fresh folder under the system's temporary directory, removed with everything in it at the end.
class TempFolder {
  public:
    // Throws std::filesystem::filesystem_error if the folder cannot be made.
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

    // Writes bytes to the file name in the folder (replacing it) and returns its full path; throws
    // std::runtime_error if the file cannot be written.
    std::string write(const std::string& name, std::string_view bytes) const;

  private:
    std::filesystem::path path_;
};

}  // namespace cab::test
