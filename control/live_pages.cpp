/*
 * Counts the living pages: the constructor adds one and the destructor takes one away.
 */
#include "control/live_pages.h"

#include <atomic>

#include "control/cabinet.h"

namespace cab {
namespace {
std::atomic<int> pages{0};
}

Cabinet::Cabinet() {
    ++pages;
}
Cabinet::~Cabinet() {
    --pages;
}

int livePages() {
    return pages.load();
}

}  // namespace cab
