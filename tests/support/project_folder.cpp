/*
 * Gives a test a directory of its own on disk, with helpers to write and remove files in it, and
 * builds a small bitmap in memory to serve as a picture file.
 */
#include "tests/support/project_folder.h"

#include <unistd.h>

#include <atomic>
#include <fstream>

namespace cab::test {
namespace fs = std::filesystem;

ProjectFolder::ProjectFolder() {
    static std::atomic<int> counter{0};
    // The process id separates test programs running at once, the counter separates folders within
    // one program. Leftovers of an earlier process with the same id are removed first.
    root_ = fs::temp_directory_path() /
            ("cabinet-project-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(root_);
    fs::create_directories(root_);
}

ProjectFolder::~ProjectFolder() {
    std::error_code ec;
    // The overload with an error code does not throw for file system errors, which matters in a
    // destructor.
    fs::remove_all(root_, ec);
}

void ProjectFolder::write(std::string_view relative, std::string_view bytes) const {
    // The path must not begin with a slash, since joining an absolute path would replace root_.
    const fs::path file = root_ / fs::path(std::string(relative));
    fs::create_directories(file.parent_path());
    // The temporary stream closes at the end of this statement, so the file can be read as soon as
    // write returns.
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void ProjectFolder::remove(std::string_view relative) const {
    fs::remove(root_ / fs::path(std::string(relative)));
}

std::string tinyBitmap() {
    std::string b;
    // Bitmap headers store the low byte first.
    auto u16 = [&](unsigned v) {
        b += char(v & 0xFF);
        b += char((v >> 8) & 0xFF);
    };
    auto u32 = [&](unsigned v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    const unsigned rowBytes = 8;  // 2 pixels * 3 bytes, padded to 4
    b += "BM";
    // File size: 54 bytes of headers plus two rows of 8 make 70.
    u32(54 + rowBytes * 2);
    u32(0);
    u32(54);
    u32(40);
    u32(2);
    u32(2);
    u16(1);
    u16(24);
    u32(0);
    u32(rowBytes * 2);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    for (int row = 0; row < 2; ++row) {
        // The explicit length is needed because the literal contains zero bytes, which would
        // otherwise end the text.
        b += std::string("\x00\x00\xFF\x00\xFF\x00", 6);  // red, green (blue-green-red order)
        b += std::string(2, '\0');
    }
    return b;
}

}  // namespace cab::test
