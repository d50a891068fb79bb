#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cab::os {

// A file that lines are appended to (a log): opened when first written, created if missing, shared
// with readers. One backend per system.
class AppendFile {
  public:
    AppendFile() = default;
    ~AppendFile() { close(); }
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Opens `path` (UTF-8) for appending; false when it cannot be opened.
    [[nodiscard]] bool open(const std::string& path);
    [[nodiscard]] bool isOpen() const { return handle_ != Closed; }
    // Its size now; nullopt when it cannot be told. `removed` is true when the file was deleted while
    // open, so that what is written would reach nobody.
    [[nodiscard]] std::optional<std::uint64_t> size(bool& removed) const;
    // Appends all of `bytes`; false (and closed) when a write fails.
    [[nodiscard]] bool append(std::string_view bytes);
    void close();

  private:
    static constexpr std::intptr_t Closed = -1;
    std::intptr_t handle_ = Closed;
};

}  // namespace cab::os
