/*
 * Keeps both counters as function-local statics, so they exist from the first call on, even during
 * static initialisation.
 */
#include "platform/com/server_objects.h"

namespace cab::com {

std::atomic<long>& servedObjects() {
    static std::atomic<long> count{0};
    return count;
}

std::atomic<long>& serverLocks() {
    static std::atomic<long> count{0};
    return count;
}

}  // namespace cab::com
