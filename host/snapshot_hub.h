#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace cab::host {

// The latest page snapshot and the latest tick, handed from the UI thread to every event stream.
// A stream that falls behind skips to the newest: each snapshot is the whole page.
class SnapshotHub {
  public:
    struct Seen {
        std::uint64_t snapshot = 0;
        std::uint64_t tick = 0;
    };
    enum class Wait { Snapshot, Tick, Timeout, Closed };

    void publishSnapshot(std::string json);
    void publishTick(std::string json);

    // Waits until there is a snapshot or tick newer than `seen` (a snapshot first), the hub closes or
    // `timeout` passes; what is newer is copied to `out` and `seen` moves on.
    [[nodiscard]] Wait waitNewer(Seen& seen, std::string& out, std::chrono::milliseconds timeout);
    [[nodiscard]] std::string latestSnapshot() const;
    [[nodiscard]] std::uint64_t snapshotCount() const;

    // Wakes every waiting stream for the last time.
    void close();
    [[nodiscard]] bool closed() const;

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::string snapshot_;
    std::string tick_;
    Seen latest_;
    bool closed_ = false;
};

}  // namespace cab::host
