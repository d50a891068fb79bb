/*
 * Runs the registration of each control in turn; a new control needs its own call added here.
 */
#include "platform/controls/register_controls.h"

#include "platform/controls/alarm_info.h"
#include "platform/controls/caption.h"
#include "platform/controls/footer.h"
#include "platform/controls/header.h"

namespace cab::ctl {

void registerControls() {
    registerFooter();
    registerHeader();
    registerCaption();
    registerAlarmInfo();
}

}  // namespace cab::ctl
