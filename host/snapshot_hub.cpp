/*
 * Keeps the newest snapshot text and the newest tick text and wakes waiting streams when either is
 * replaced. A publish swaps the text and raises its count under the mutex, then notifies; a waiter
 * compares those counts with its own `Seen`. After close, a wait answers Closed even if something
 * unread is left.
 */
#include "host/snapshot_hub.h"

namespace cab::host {

void SnapshotHub::publishSnapshot(std::string json) {
    {
        std::lock_guard lock(mutex_);
        snapshot_ = std::move(json);
        ++latest_.snapshot;
    }
    changed_.notify_all();
}

void SnapshotHub::publishTick(std::string json) {
    {
        std::lock_guard lock(mutex_);
        tick_ = std::move(json);
        ++latest_.tick;
    }
    changed_.notify_all();
}

SnapshotHub::Wait SnapshotHub::waitNewer(Seen& seen, std::string& out, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    const bool woken = changed_.wait_for(lock, timeout, [&] {
        return closed_ || latest_.snapshot > seen.snapshot || latest_.tick > seen.tick;
    });
    if (closed_) return Wait::Closed;
    if (!woken) return Wait::Timeout;
    // From seen {3, 7} and latest {5, 9} one call gives snapshot 5, skips 4 and moves seen to {5,
    // 9}.
    if (latest_.snapshot > seen.snapshot) {
        seen = latest_;  // the snapshot holds the tick too
        out = snapshot_;
        return Wait::Snapshot;
    }
    seen.tick = latest_.tick;
    out = tick_;
    return Wait::Tick;
}

std::string SnapshotHub::latestSnapshot() const {
    std::lock_guard lock(mutex_);
    return snapshot_;
}

std::uint64_t SnapshotHub::snapshotCount() const {
    std::lock_guard lock(mutex_);
    return latest_.snapshot;
}

void SnapshotHub::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
}

bool SnapshotHub::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

}  // namespace cab::host
