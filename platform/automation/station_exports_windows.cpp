// Linked into a program that is a station (our Windows host, the tests that load our libraries):
// its probe and its UI loop are the ones every library it loads uses.
#include "platform/automation/probe.h"
#include "platform/automation/station_link.h"
#include "platform/framework/ui_loop.h"

extern "C" {

__declspec(dllexport) cab::Probe* CabinetStationProbe() {
    return &cab::Probe::ownInstance();
}

__declspec(dllexport) cab::fw::UiLoop* CabinetStationLoop() {
    return &cab::fw::UiLoop::ownCurrent();
}

}  // extern "C"
