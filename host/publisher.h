#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "host/snapshot_hub.h"
#include "platform/framework/ui_loop.h"

namespace cab::host {

// Hands the hub a snapshot of the station's view whenever it changed. A change marks the view and
// posts one publish to the UI loop (never more than one at a time); a view equal to the last one
// handed over is not handed over again; each snapshot handed over has the next sequence number, the
// tick it was taken at and the times the browser compares. UI thread only.
class Publisher {
  public:
    Publisher(fw::UiLoop& loop, SnapshotHub& hub, std::function<nlohmann::json()> view);
    Publisher(const Publisher&) = delete;
    Publisher& operator=(const Publisher&) = delete;

    // Something the view shows may have changed.
    void markChanged();
    // Hands a snapshot over now, when the view differs from the last one.
    void publish();
    // The page's timer ticked: the hub hears of it at once, and the view is published.
    void tick();

    [[nodiscard]] std::uint64_t ticks() const { return ticks_; }
    // The number of the last snapshot handed over.
    [[nodiscard]] std::uint64_t sequence() const { return sequence_; }

  private:
    fw::UiLoop& loop_;
    SnapshotHub& hub_;
    std::function<nlohmann::json()> view_;
    std::uint64_t ticks_ = 0;
    std::uint64_t sequence_ = 0;
    std::int64_t changedAtMs_ = 0;
    bool posted_ = false;
    std::string last_;
    // Posted work finds the publisher gone once this is.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Milliseconds since the epoch, the clock the browser compares with.
[[nodiscard]] std::int64_t wallClockMs();

}  // namespace cab::host
