#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/server_limits.h"

namespace cab::host {

// The web server's open connections and what each is doing, deciding which may stay: a new one is
// admitted within the limits, in place of the oldest slow one if it must be, and a request that takes
// longer than the request time to arrive is overdue. Time is given by the caller, so that it can be
// stepped. Not thread-safe: the server holds its own lock around it.
class ConnectionTable {
  public:
    using Clock = std::chrono::steady_clock;
    using Id = std::uint64_t;

    enum class Phase {
        Receiving,  // waiting for a request, or its line, headers or body arriving: time runs
        Working,    // the request is in; its answer is being made or sent
        Streaming,  // an event stream
    };

    struct Admission {
        bool admitted = false;
        std::optional<Id> evicted;  // the slow connection that gives up its place
    };

    explicit ConnectionTable(const ServerLimits& limits) : limits_(limits) {}

    // A new connection from `client`: refused when its client or the server is at its limit and no
    // connection of theirs is receiving; else admitted, evicting the one that has been receiving the
    // longest when a limit is reached. An evicted connection leaves the table.
    [[nodiscard]] Admission admit(Id id, const std::string& client, Clock::time_point now);
    // A receiving connection's time starts anew.
    void setPhase(Id id, Phase phase, Clock::time_point now);
    void remove(Id id);

    // The connections that have been receiving for longer than the request time; they leave the table.
    [[nodiscard]] std::vector<Id> takeOverdue(Clock::time_point now);
    // When the next receiving connection becomes overdue.
    [[nodiscard]] std::optional<Clock::time_point> nextDeadline() const;

    [[nodiscard]] std::size_t size() const { return entries_.size(); }
    [[nodiscard]] std::size_t ofClient(const std::string& client) const;
    [[nodiscard]] bool contains(Id id) const { return entries_.count(id) != 0; }

  private:
    struct Entry {
        std::string client;
        Phase phase = Phase::Receiving;
        Clock::time_point since;
    };
    // The connection that has been receiving the longest, of `client` or of any client when empty.
    [[nodiscard]] std::optional<Id> slowest(const std::string* client) const;

    ServerLimits limits_;
    std::map<Id, Entry> entries_;
};

}  // namespace cab::host
