/*
 * Keeps the open connections within a total and a per-client limit and finds those whose request
 * takes too long. Only a connection in the Receiving phase can be evicted or become overdue; the
 * others hold their place until remove(). admit() and takeOverdue() erase entries themselves, so
 * the ids they return are the caller's only notice of which connections lost their place.
 */
#include "host/connection_table.h"

namespace cab::host {

std::optional<ConnectionTable::Id> ConnectionTable::slowest(const std::string* client) const {
    std::optional<Id> found;
    Clock::time_point oldest{};
    for (const auto& [id, e] : entries_) {
        if (e.phase != Phase::Receiving || (client && e.client != *client)) continue;
        // The strict comparison keeps the lower id when two started at the same moment.
        if (!found || e.since < oldest) found = id, oldest = e.since;
    }
    return found;
}

ConnectionTable::Admission ConnectionTable::admit(Id id, const std::string& client, Clock::time_point now) {
    Admission a;
    // A client at its own limit gives up one of its own connections, which makes room in all too.
    const bool clientFull = ofClient(client) >= limits_.connectionsPerClient;
    // With a client limit of 4, a client's fifth connection replaces one of its own, even while
    // the server has room.
    if (clientFull || entries_.size() >= limits_.connections) {
        a.evicted = slowest(clientFull ? &client : nullptr);
        if (!a.evicted) return a;
        entries_.erase(*a.evicted);
    }
    entries_[id] = Entry{client, Phase::Receiving, now};
    a.admitted = true;
    return a;
}

void ConnectionTable::setPhase(Id id, Phase phase, Clock::time_point now) {
    auto it = entries_.find(id);
    if (it == entries_.end()) return;
    // Repeating Receiving keeps the old start, so a request arriving in small pieces gains no
    // time.
    if (phase == Phase::Receiving && it->second.phase != Phase::Receiving) it->second.since = now;
    it->second.phase = phase;
}

void ConnectionTable::remove(Id id) {
    entries_.erase(id);
}

std::vector<ConnectionTable::Id> ConnectionTable::takeOverdue(Clock::time_point now) {
    std::vector<Id> out;
    for (auto it = entries_.begin(); it != entries_.end();) {
        // Reaching the limit exactly counts as overdue, which matches nextDeadline(): a caller
        // that wakes at that moment finds the connection here.
        if (it->second.phase == Phase::Receiving && now - it->second.since >= limits_.requestTime) {
            out.push_back(it->first);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    return out;
}

std::optional<ConnectionTable::Clock::time_point> ConnectionTable::nextDeadline() const {
    std::optional<Clock::time_point> next;
    for (const auto& [id, e] : entries_)
        if (e.phase == Phase::Receiving && (!next || e.since + limits_.requestTime < *next))
            next = e.since + limits_.requestTime;
    return next;
}

std::size_t ConnectionTable::ofClient(const std::string& client) const {
    std::size_t n = 0;
    for (const auto& [id, e] : entries_) n += e.client == client;
    return n;
}

}  // namespace cab::host
