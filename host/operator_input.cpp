/*
 * Carries the operator's actions from the browser to the page's controls. The public methods share
 * one path: a null control is answered before anything is logged, the action is noted, the control
 * is called, and the reply names what was done.
 */
#include "host/operator_input.h"

#include "host/publisher.h"

namespace cab::host {

void OperatorInput::note(const std::string& what) {
    // The entry goes in before `changed_` runs, so whoever is told finds it already in the log.
    events_.add({{"atMs", wallClockMs()}, {"what", what}});
    changed_();
}

Reply OperatorInput::pressKey(ctl::Footer* footer, int key) {
    if (!footer) return Reply::error(409, "the page has no key bar");
    // Read before the press, because the page may switch keys while it handles one, and the note
    // must tell the state the operator met.
    const bool on = footer->key(key).enabled;
    note("key " + std::to_string(key) + (on ? " pressed" : " pressed: it is switched off, nothing happens"));
    const bool raised = footer->press(static_cast<std::int16_t>(key));
    return Reply::ok({{"key", key}, {"raised", raised}});
}

Reply OperatorInput::raiseHeader(ctl::Header* header, HeaderEvent event, std::int16_t alarm,
                                 std::int16_t machine) {
    if (!header) return Reply::error(409, "the page has no header");
    std::string what;
    switch (event) {
        case HeaderEvent::EventsPresent:
            what = "header: events present";
            break;
        case HeaderEvent::EventsGone:
            what = "header: events gone";
            break;
        case HeaderEvent::HighAlarm:
            what =
                "header: highest alarm " + std::to_string(alarm) + " of machine " + std::to_string(machine);
            break;
    }
    note(what);
    // The first switch only words the entry. Raising in a second one keeps the note and the
    // `changed_` call ahead of whatever the page does in answer.
    switch (event) {
        case HeaderEvent::EventsPresent:
            header->raiseEventsPresent();
            break;
        case HeaderEvent::EventsGone:
            header->raiseEventsGone();
            break;
        case HeaderEvent::HighAlarm:
            header->raiseHighAlarm(alarm, machine);
            break;
    }
    return Reply::ok({{"raised", what}});
}

Reply OperatorInput::raiseEndOfTestMode(ctl::AlarmInfo* alarmInfo) {
    if (!alarmInfo) return Reply::error(409, "the page has no alarm strip");
    note("alarm strip: end of test mode");
    alarmInfo->raiseEndOfTestMode();
    return Reply::ok({{"raised", "end of test mode"}});
}

}  // namespace cab::host
