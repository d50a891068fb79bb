/*
 * Identifies and reads regular files through POSIX calls, under an upper bound on size. The stamp
 * alone needs only a stat of the path; the full read opens the file first and takes type, size and
 * stamp from the descriptor, so checks and bytes concern the same file even if the path is
 * replaced meanwhile. The bound is enforced twice, on the measured size and again while reading.
 */
#include "platform/os/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace cab::os {

namespace {

FileStamp stampOf(const struct stat& info) {
    return FileStamp{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                     static_cast<std::uint64_t>(info.st_size),
                     static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

bool acceptable(const struct stat& info, std::uint64_t maxBytes) {
    return S_ISREG(info.st_mode) && info.st_size >= 0 && static_cast<std::uint64_t>(info.st_size) <= maxBytes;
}

std::nullopt_t fail(ReadFailure* why, ReadFailure::Kind kind, int systemError = 0) {
    if (why) *why = ReadFailure{kind, systemError};
    return std::nullopt;
}

ReadFailure::Kind kindOfOpenError(int error) {
    return error == ENOENT || error == ENOTDIR ? ReadFailure::Kind::Missing : ReadFailure::Kind::Unreadable;
}

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        // A failed open leaves a negative number here, which must not reach close.
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    [[nodiscard]] int get() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

std::optional<FileStamp> stampRegularFile(const std::string& path, std::uint64_t maxBytes) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !acceptable(info, maxBytes)) return std::nullopt;
    return stampOf(info);
}

std::optional<FileContents> readRegularFile(const std::string& path, std::uint64_t maxBytes,
                                            ReadFailure* why) {
    using Kind = ReadFailure::Kind;
    // O_NONBLOCK keeps a FIFO from holding the open until a writer comes; regular files ignore it.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) return fail(why, kindOfOpenError(errno), errno);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return fail(why, Kind::Unreadable, errno);
    // Tested apart from acceptable() so that a folder or device is not reported as TooLarge below.
    if (!S_ISREG(info.st_mode)) return fail(why, Kind::NotRegular, S_ISDIR(info.st_mode) ? EISDIR : 0);
    if (!acceptable(info, maxBytes)) return fail(why, Kind::TooLarge);

    FileContents contents{std::string(), stampOf(info)};
    // One byte past the bound tells a file that grew since fstat.
    const std::uint64_t limit = maxBytes + 1;
    // The spare byte lets the last read meet the end of the file without growing the buffer: 10
    // bytes get a buffer of 11, one read brings 10 and the next returns 0.
    contents.bytes.resize(
        static_cast<std::size_t>(std::min<std::uint64_t>(contents.stamp.size, maxBytes) + 1));
    std::size_t used = 0;
    for (;;) {
        if (used == contents.bytes.size()) {
            // A full buffer below the limit roughly doubles: 11 bytes grow to 4118, or to the
            // limit if that is less.
            if (used >= limit) return fail(why, Kind::TooLarge);
            contents.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(limit, used * 2 + 4096)));
        }
        const ssize_t got = ::read(file.get(), contents.bytes.data() + used, contents.bytes.size() - used);
        if (got < 0) {
            // A signal interrupted the call before it read anything, so the same read is repeated.
            if (errno == EINTR) continue;
            return fail(why, Kind::Unreadable, errno);
        }
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    // Cuts the unread tail, also when the file shrank after fstat.
    contents.bytes.resize(used);
    return contents;
}

}  // namespace cab::os
