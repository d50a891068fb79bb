/*
 * Keeps parsed profiles in a vector guarded by one mutex. A load compares the file's current stamp
 * with the held one under the lock, parses outside it when they differ, then locks again to store
 * the result. The cache may have changed between the two locks, so generation_ tells whether the
 * parse still belongs in it.
 */
#include "platform/os/profile_cache.h"

#include <algorithm>
#include <stdexcept>

#include "platform/os/code_page.h"

namespace cab::os {

ProfileCache::ProfileCache(std::size_t capacity, std::string codePage)
    : capacity_(capacity), codePage_(std::move(codePage)) {
    if (!isKnownCodePage(codePage_))
        throw std::invalid_argument("iconv does not know the code page " + codePage_);
}

std::shared_ptr<const Profile> ProfileCache::load(const std::string& path) {
    const auto stamp = stampRegularFile(path, kMaxProfileFileBytes);
    std::string codePage;
    std::uint64_t generation = 0;
    {
        const std::lock_guard lock(mutex_);
        if (!stamp) {
            dropLocked(path);
            return nullptr;
        }
        const auto held = std::find_if(entries_.begin(), entries_.end(),
                                       [&](const Entry& entry) { return entry.path == path; });
        if (held != entries_.end() && held->stamp == *stamp) {
            held->lastUse = ++clock_;
            return held->profile;
        }
        codePage = codePage_;
        generation = generation_;
    }

    // Read and parse without the lock, so that one large file does not hold up readers of others.
    auto contents = readRegularFile(path, kMaxProfileFileBytes);
    if (!contents) return nullptr;
    auto profile = parseProfile(std::move(contents->bytes), codePage);

    const std::lock_guard lock(mutex_);
    // A setCodePage or clear during the parse has raised generation_: the caller still gets this
    // profile, but it is not stored. Capacity 0 must leave here too, since the eviction below
    // needs at least one entry to erase.
    if (generation != generation_ || capacity_ == 0) return profile;
    // Another thread may have stored the same path meanwhile; dropping it first keeps one entry
    // per path.
    dropLocked(path);
    if (entries_.size() >= capacity_) {
        const auto oldest =
            std::min_element(entries_.begin(), entries_.end(),
                             [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
        entries_.erase(oldest);
    }
    // The stamp that came with these bytes, as the file may have changed since the one taken at
    // the top.
    entries_.push_back(Entry{path, contents->stamp, profile, ++clock_});
    return profile;
}

void ProfileCache::setCodePage(std::string codePage) {
    if (!isKnownCodePage(codePage))
        throw std::invalid_argument("iconv does not know the code page " + codePage);
    const std::lock_guard lock(mutex_);
    codePage_ = std::move(codePage);
    entries_.clear();
    ++generation_;
}

std::string ProfileCache::codePage() const {
    const std::lock_guard lock(mutex_);
    return codePage_;
}

void ProfileCache::clear() {
    const std::lock_guard lock(mutex_);
    entries_.clear();
    ++generation_;
}

std::size_t ProfileCache::size() const {
    const std::lock_guard lock(mutex_);
    return entries_.size();
}

void ProfileCache::dropLocked(const std::string& path) {
    std::erase_if(entries_, [&](const Entry& entry) { return entry.path == path; });
}

}  // namespace cab::os
