/*
 * Holds one process-wide, changeable set of metrics, filled on first use.
 */
#include "platform/os/screen_metrics.h"

#include "platform/os/system_services.h"

namespace cab::os {

ScreenMetrics& screenMetrics() {
    static ScreenMetrics metrics = system::screenMetrics();
    return metrics;
}

}  // namespace cab::os
