/*
 * Locks a folder between processes through flock on the folder's own descriptor, which the
 * constructor opens and the destructor closes, giving up the lock with it.
 */
#include "platform/os/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace cab::os {

// The folder itself is what is locked: an open folder takes an advisory lock like a file.
FolderLock::FolderLock(const std::string& utf8Folder)
    : handle_(::open(utf8Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

FolderLock::~FolderLock() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

bool FolderLock::take(std::chrono::milliseconds wait) {
    if (handle_ < 0 || held_) return true;
    const auto until = std::chrono::steady_clock::now() + wait;
    auto pause = std::chrono::microseconds(100);
    while (::flock(static_cast<int>(handle_), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(pause);
        // flock has no timed wait, so the lock is polled: pauses double from 100 µs (200, 400 and
        // so on to 12800) and then stay at 20 ms.
        pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(20));
    }
    held_ = true;
    return true;
}

}  // namespace cab::os
