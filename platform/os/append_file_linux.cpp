/*
 * Appends to a log file through a POSIX descriptor kept in handle_, where Closed means none.
 * Opening closes any earlier file first, and a failed write closes the current one, so the caller
 * must open again before appending more.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/append_file.h"

namespace cab::os {

bool AppendFile::open(const std::string& path) {
    close();
    // O_APPEND moves each write to the current end of the file, even if another process has
    // extended it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    handle_ = fd;
    return true;
}

std::optional<std::uint64_t> AppendFile::size(bool& removed) const {
    struct stat st {};
    if (handle_ == Closed || ::fstat(static_cast<int>(handle_), &st) != 0) return std::nullopt;
    // No links left means the name was deleted while the descriptor stayed open; a renamed file
    // still counts one.
    removed = st.st_nlink == 0;
    return static_cast<std::uint64_t>(st.st_size);
}

bool AppendFile::append(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
        // A signal interrupted the call before anything was written, so the same bytes are tried
        // again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close();
            return false;
        }
        // A write may take only part: if 60 of 100 bytes go out, the next pass sends the other 40.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void AppendFile::close() {
    if (handle_ != Closed) ::close(static_cast<int>(handle_));
    handle_ = Closed;
}

}  // namespace cab::os
