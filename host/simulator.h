#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/activity_log.h"
#include "host/alarm_list.h"
#include "host/operator_input.h"
#include "host/publisher.h"
#include "host/snapshot_hub.h"
#include "host/station.h"
#include "host/station_view.h"
#include "host/text_table.h"
#include "host/ui_bridge.h"

namespace cab::host {

// The simulator's side of one station and its page, driven from the browser: the page's life, the
// operator's input, the children's events, the process variables, the alarm list the runtime's alarm
// statistics answer from, the logs beside the page and the modal message boxes. Everything here runs
// on the UI thread; after every change the publisher hands a snapshot of the whole state to the hub.
class Simulator {
  public:
    static constexpr std::size_t LogLength = ActivityLog::DefaultLength;

    Simulator(Station& station, UiBridge& bridge, SnapshotHub& hub, std::filesystem::path project,
              std::string language);
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // --- the page's life
    // Creates the page by its class identity and shows it; its timer then ticks on the UI loop.
    Reply startPage();
    // Terminate, release, create, show: how edited variables reach the page's start-up.
    Reply restart();
    // Terminate and release.
    void stopPage();
    // From now on every message box closes at once and nothing waits for the browser.
    void shutDown();

    // --- the operator and the page's children
    Reply pressKey(int key);
    Reply raiseHeader(HeaderEvent event, std::int16_t alarm, std::int16_t machine);
    Reply raiseEndOfTestMode();
    Reply closeMessageBox(int id);

    // --- the station's state
    Reply setVariable(const std::string& name, const Variant& value);
    // Back to the value the project gives it (the language's, for the right-to-left variable); all
    // of them when `name` is empty.
    Reply resetVariable(const std::string& name);
    // Whether the header follows the alarm list: events present while the list has an alarm, gone
    // when it is empty, as the header sees the runtime's alarms on a station. On from the start; the
    // header's buttons raise its events by hand either way.
    Reply setHeaderFollows(bool on);
    Reply addAlarm(Alarm alarm);
    Reply removeAlarm(int id);
    Reply clearAlarms();
    Reply setOverride(std::int16_t group, std::int16_t kind, rt::AlarmCounts counts);
    Reply clearOverride(std::int16_t group, std::int16_t kind);
    Reply setLanguage(const std::string& language);
    // A stepped clock moves `seconds` forward, delivering every tick it passes; a real one refuses.
    Reply advanceClock(int seconds);

    // --- pictures for the browser, as PNG
    // A picture named relative to the project folder, found through the runtime's MapPath only.
    Reply pictureNamed(const std::string& name);
    // A picture the page holds (its background, an alarm symbol it handed back).
    Reply heldPicture(std::uint32_t handle);

    // The whole state as the browser shows it (without the times of the snapshot).
    [[nodiscard]] nlohmann::json view() const;
    // Hands a snapshot to the hub when the state differs from the last one handed over.
    void publish() { publisher_.publish(); }

    [[nodiscard]] std::uint64_t ticks() const { return publisher_.ticks(); }
    // The number of the last snapshot handed to the hub.
    [[nodiscard]] std::uint64_t sequence() const { return publisher_.sequence(); }
    [[nodiscard]] bool modal() const { return !openBoxes_.empty(); }
    [[nodiscard]] const Ref<fw::UserControl>& page() const { return page_; }

  private:
    void hookPage();
    void applyAlarmsToStrip();
    void followAlarmList();
    void showMessageBox(const std::string& text);
    void markChanged() { publisher_.markChanged(); }
    void onRuntimeChange();
    // Why the page takes no input now (a message box is open, there is no page), or nothing.
    [[nodiscard]] std::optional<Reply> refusedWhileModal() const;
    [[nodiscard]] std::optional<Reply> refusedInput() const;
    [[nodiscard]] bool arabicVariable() const;

    Station& station_;
    UiBridge& bridge_;
    std::filesystem::path project_;
    std::string language_;
    TextTable texts_;
    AlarmList alarms_;
    SimulatorLogs logs_;
    Publisher publisher_;
    OperatorInput input_;
    Ref<fw::UserControl> page_;
    std::string pageError_;
    bool pageRightToLeft_ = false;
    std::vector<OpenMessageBox> openBoxes_;
    int nextBoxId_ = 1;
    bool shuttingDown_ = false;
    std::size_t screensSeen_ = 0;
    std::map<std::string, Variant, std::less<>> projectValues_;
    bool headerFollows_ = true;
};

}  // namespace cab::host
