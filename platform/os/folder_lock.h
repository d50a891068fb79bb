#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace cab::os {

// A lock on a folder between processes, held from `take` until the object ends: the writers of the
// files in one folder take turns. Nothing is made in the folder for it, so nothing is left behind by
// a process that dies holding it.
class FolderLock {
  public:
    explicit FolderLock(const std::string& utf8Folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // False when another holder keeps the lock for longer than `wait`. A folder that cannot be
    // opened is not locked: nothing in it can be written either.
    [[nodiscard]] bool take(std::chrono::milliseconds wait);

  private:
    std::intptr_t handle_;
    bool held_ = false;
};

}  // namespace cab::os
