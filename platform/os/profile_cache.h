#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/os/profile_parser.h"
#include "platform/os/regular_file.h"

namespace cab::os {

// Larger profile files count as unreadable, so a hostile file cannot eat memory.
inline constexpr std::uint64_t kMaxProfileFileBytes = std::uint64_t{4} * 1024 * 1024;

// Parsed profile files by path, so that a page reading many keys of one file parses it once. An entry
// holds while the file's stamp (inode, size, modification time in nanoseconds) stays the same; a
// changed file is read afresh. At most `capacity` files are held, the least recently used going first.
// Safe to use from many threads.
class ProfileCache {
  public:
    // capacity: how many files to hold (0 holds none and parses on every load); codePage: the iconv
    // name the files are read in. Throws std::invalid_argument if iconv does not know codePage.
    ProfileCache(std::size_t capacity, std::string codePage);

    // The parsed file at path, or null if it cannot be read (see readRegularFile; files over
    // kMaxProfileFileBytes count as unreadable). May throw std::bad_alloc.
    [[nodiscard]] std::shared_ptr<const Profile> load(const std::string& path);

    // Reads files in codePage from now on and drops every held file, since they were read in the old
    // one. Throws std::invalid_argument if iconv does not know codePage; the setting then stays.
    void setCodePage(std::string codePage);

    // The iconv name files are read in; may throw std::bad_alloc.
    [[nodiscard]] std::string codePage() const;

    // Drops every held file; never fails.
    void clear();

    // How many files are held now; never fails.
    [[nodiscard]] std::size_t size() const;

  private:
    struct Entry {
        std::string path;
        FileStamp stamp;
        std::shared_ptr<const Profile> profile;
        std::uint64_t lastUse = 0;
    };

    void dropLocked(const std::string& path);

    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::string codePage_;
    std::vector<Entry> entries_;  // a handful, so a linear search beats a map
    std::uint64_t clock_ = 0;     // counts uses, for least-recently-used order
    // Bumped whenever held files are dropped, so that a parse begun before that is not kept.
    std::uint64_t generation_ = 0;
};

}  // namespace cab::os
