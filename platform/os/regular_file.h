#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace cab::os {

// What tells one state of a file from another without reading it: a file replaced by another (new
// inode) or written to (new size or modification time) has a new stamp. A rewrite that keeps the size
// within one tick of the file system's clock is not seen.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of the regular file at path, or nullopt if there is none there (missing, a directory or
// other non-regular file, stat failing) or it is larger than maxBytes. Never throws.
[[nodiscard]] std::optional<FileStamp> stampRegularFile(const std::string& path, std::uint64_t maxBytes);

struct FileContents {
    std::string bytes;
    FileStamp stamp;  // taken from the open file before reading
};

// Why readRegularFile() read nothing.
struct ReadFailure {
    enum class Kind {
        Missing,     // no file, or no folder, of that name
        NotRegular,  // a folder, a FIFO, a device
        TooLarge,    // more than maxBytes
        Unreadable,  // opening, stat or a read failed
    };
    Kind kind = Kind::Unreadable;
    int systemError = 0;  // errno of the failed call; EISDIR for a folder
};

// Reads the whole regular file at path. Returns nullopt if it cannot be opened for reading (missing, no
// permission), is not a regular file (directories and FIFOs are refused without blocking), holds more
// than maxBytes (checked while reading too, so a growing file is refused) or a read fails; `why`, when
// given, then says which. Never writes. May throw std::bad_alloc.
[[nodiscard]] std::optional<FileContents> readRegularFile(const std::string& path, std::uint64_t maxBytes,
                                                          ReadFailure* why = nullptr);

}  // namespace cab::os
