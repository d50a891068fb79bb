/*
 * Provides the file stamp and the bounded whole-file read on Windows. Both open the path through
 * one helper and question the open handle, so even a stamp needs a file that can be opened for
 * reading. Win32 errors become errno values, which lets callers treat failures alike on each
 * system. The reader measures the file first, then fills a buffer that may grow to one byte past
 * the bound.
 */
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "platform/com/wide.h"
#include "platform/os/regular_file.h"

namespace cab::os {
namespace {

class Handle {
  public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() {
        // CreateFileW reports failure with this value, not with null, so this is the one that must
        // not be closed.
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    [[nodiscard]] HANDLE get() const { return h_; }

  private:
    HANDLE h_;
};

// The volume and file index stand for device and inode; the last write time (100 ns since 1601) for
// the modification time.
std::optional<FileStamp> stampOf(HANDLE file, std::uint64_t maxBytes) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) return std::nullopt;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
    // Pipes and character devices such as the console are refused here.
    if (GetFileType(file) != FILE_TYPE_DISK) return std::nullopt;
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4294967301.
    const std::uint64_t size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    if (size > maxBytes) return std::nullopt;
    const std::uint64_t index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    const std::uint64_t written =
        (std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) | info.ftLastWriteTime.dwLowDateTime;
    return FileStamp{info.dwVolumeSerialNumber, index, size, static_cast<std::int64_t>(written) * 100};
}

std::nullopt_t fail(ReadFailure* why, ReadFailure::Kind kind, int systemError = 0) {
    if (why) *why = ReadFailure{kind, systemError};
    return std::nullopt;
}

// The system's reason as the errno a caller on any system reads.
ReadFailure failureOfOpen(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
            return {ReadFailure::Kind::Missing, ENOENT};
        case ERROR_ACCESS_DENIED:
            return {ReadFailure::Kind::Unreadable, EACCES};
        default:
            return {ReadFailure::Kind::Unreadable, EIO};
    }
}

HANDLE openForReading(const std::string& path) {
    // Sharing all three kinds of access lets others write, rename or delete the file while it is
    // open here. Leaving one out would make the open fail whenever another handle already holds
    // that access.
    return CreateFileW(com::widen(path).c_str(), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

std::optional<FileStamp> stampRegularFile(const std::string& path, std::uint64_t maxBytes) {
    const Handle file(openForReading(path));
    if (file.get() == INVALID_HANDLE_VALUE) return std::nullopt;
    return stampOf(file.get(), maxBytes);
}

std::optional<FileContents> readRegularFile(const std::string& path, std::uint64_t maxBytes,
                                            ReadFailure* why) {
    using Kind = ReadFailure::Kind;
    const Handle file(openForReading(path));
    if (file.get() == INVALID_HANDLE_VALUE) {
        // Saved at once, because the GetFileAttributesW call below may overwrite the thread's last
        // error.
        const DWORD error = GetLastError();
        // A folder opens only with backup semantics: the system refuses it as access denied.
        const DWORD attributes = GetFileAttributesW(com::widen(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return fail(why, Kind::NotRegular, EISDIR);
        const ReadFailure f = failureOfOpen(error);
        return fail(why, f.kind, f.systemError);
    }
    if (GetFileType(file.get()) != FILE_TYPE_DISK) return fail(why, Kind::NotRegular);
    // Passing no real bound keeps an oversized file from coming back as nullopt, which would be
    // reported as Unreadable; the size is compared separately below.
    const auto stamp = stampOf(file.get(), UINT64_MAX);
    if (!stamp) return fail(why, Kind::Unreadable, EIO);
    if (stamp->size > maxBytes) return fail(why, Kind::TooLarge);

    FileContents contents{std::string(), *stamp};
    // One byte past the bound tells a file that grew since it was measured.
    const std::uint64_t limit = maxBytes + 1;
    contents.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(stamp->size, maxBytes) + 1));
    std::size_t used = 0;
    for (;;) {
        if (used == contents.bytes.size()) {
            if (used >= limit) return fail(why, Kind::TooLarge);
            contents.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(limit, used * 2 + 4096)));
        }
        DWORD got = 0;
        // ReadFile takes a 32-bit count, so one call asks for at most 1 GiB and the loop fetches
        // the rest. A file of 3 GiB needs at least three calls that bring data.
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(contents.bytes.size() - used, 1u << 30));
        if (!ReadFile(file.get(), contents.bytes.data() + used, want, &got, nullptr))
            return fail(why, Kind::Unreadable, EIO);
        // A successful read of zero bytes is how a synchronous disk handle reports the end of the
        // file.
        if (got == 0) break;
        used += got;
    }
    contents.bytes.resize(used);
    return contents;
}

}  // namespace cab::os
