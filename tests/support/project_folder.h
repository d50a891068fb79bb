#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace cab::test {

// A project folder of its own for one test, removed afterwards.
class ProjectFolder {
  public:
    ProjectFolder();
    ~ProjectFolder();
    ProjectFolder(const ProjectFolder&) = delete;
    ProjectFolder& operator=(const ProjectFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return root_; }
    // Writes `bytes` to `relative` (slashes), making its folders.
    void write(std::string_view relative, std::string_view bytes) const;
    void remove(std::string_view relative) const;

  private:
    std::filesystem::path root_;
};

// A valid 2 x 2 pixel, 24-bit bitmap file.
[[nodiscard]] std::string tinyBitmap();

}  // namespace cab::test
