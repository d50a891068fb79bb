#pragma once

#include <cstddef>
#include <deque>

#include <nlohmann/json.hpp>

namespace cab::host {

// One of the logs the browser shows beside the page: the newest entries, at most `length` of them.
class ActivityLog {
  public:
    static constexpr std::size_t DefaultLength = 100;

    explicit ActivityLog(std::size_t length = DefaultLength) : length_(length) {}

    void add(nlohmann::json entry) {
        entries_.push_back(std::move(entry));
        while (entries_.size() > length_) entries_.pop_front();
    }
    // The entries, oldest first; an entry may be completed later (a message box's closing time).
    [[nodiscard]] std::deque<nlohmann::json>& entries() { return entries_; }
    [[nodiscard]] nlohmann::json list() const { return nlohmann::json(entries_); }

  private:
    std::size_t length_;
    std::deque<nlohmann::json> entries_;
};

// The simulator's logs: the page's variable writes and screen requests, the error log's reports, the
// message boxes and what the simulator did.
struct SimulatorLogs {
    ActivityLog writes, screens, reports, messageBoxes, events;
};

}  // namespace cab::host
