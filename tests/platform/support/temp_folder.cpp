/*
 * Gives each object a folder of its own under the system's temporary directory, fills it on
 * request and deletes the tree in the destructor.
 */
#include "tests/platform/support/temp_folder.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <stdexcept>

namespace cab::test {

TempFolder::TempFolder() {
    // The process id keeps test programs running side by side apart; the atomic counter does so
    // for folders within one process, even across threads.
    static std::atomic<int> made{0};
    path_ = std::filesystem::temp_directory_path() /
            ("cabinet-test-" + std::to_string(::getpid()) + "-" + std::to_string(made++));
    // Process ids are reused, so a folder left by an ended run may already bear this name.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    // With an error_code, a failed removal cannot throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::write(const std::string& name, std::string_view bytes) const {
    const auto file = path_ / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the check below also catches a failure that shows only then.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + file.string());
    return file.string();
}

}  // namespace cab::test
