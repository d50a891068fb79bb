#pragma once

#include <atomic>

namespace cab::com {

// How many objects this module serves to the system and how many locks its class objects hold:
// a library may be unloaded only when both are 0.
std::atomic<long>& servedObjects();
std::atomic<long>& serverLocks();

// Counts one served object for as long as it lives.
struct ServedObjectCount {
    ServedObjectCount() { ++servedObjects(); }
    ~ServedObjectCount() { --servedObjects(); }
    ServedObjectCount(const ServedObjectCount&) = delete;
    ServedObjectCount& operator=(const ServedObjectCount&) = delete;
};

}  // namespace cab::com
