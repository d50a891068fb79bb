#include "platform/os/screen_metrics.h"

namespace cab::os {

ScreenMetrics& screenMetrics() {
    static ScreenMetrics metrics;
    return metrics;
}

}  // namespace cab::os
