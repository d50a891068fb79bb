/*
 * Appends to a log file through a Win32 handle stored as an integer in handle_.
 * INVALID_HANDLE_VALUE is -1, the same value as Closed. As a failed write closes the file, the
 * caller must open it again before appending more.
 */
#include <windows.h>

#include "platform/com/wide.h"
#include "platform/os/append_file.h"

namespace cab::os {
namespace {
HANDLE handleOf(std::intptr_t h) {
    return reinterpret_cast<HANDLE>(h);
}
}  // namespace

bool AppendFile::open(const std::string& path) {
    close();
    // FILE_APPEND_DATA without FILE_WRITE_DATA makes writes land at the end, and
    // FILE_READ_ATTRIBUTES is what size() needs. Sharing delete lets others remove or rename the
    // file while it is open.
    HANDLE h = CreateFileW(com::widen(path).c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    handle_ = reinterpret_cast<std::intptr_t>(h);
    return true;
}

std::optional<std::uint64_t> AppendFile::size(bool& removed) const {
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle_ == Closed || !GetFileInformationByHandle(handleOf(handle_), &info)) return std::nullopt;
    removed = info.nNumberOfLinks == 0;
    // Widened before the shift, as a 32-bit value cannot be shifted by 32. High 1 and low 5 give
    // 4294967301.
    return (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
}

bool AppendFile::append(std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        // WriteFile takes a 32-bit count, so large input goes in pieces of at most 1 GiB; 2.5 GiB
        // needs at least three passes.
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!WriteFile(handleOf(handle_), bytes.data(), want, &written, nullptr) || written == 0) {
            close();
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

void AppendFile::close() {
    if (handle_ != Closed) CloseHandle(handleOf(handle_));
    handle_ = Closed;
}

}  // namespace cab::os
