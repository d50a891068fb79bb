/*
 * Turns changes and timer ticks into snapshots for the hub. Both ways meet in publish(), which
 * compares the view's text with the last one.
 */
#include "host/publisher.h"

#include <chrono>

namespace cab::host {

std::int64_t wallClockMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

Publisher::Publisher(fw::UiLoop& loop, SnapshotHub& hub, std::function<nlohmann::json()> view)
    : loop_(loop), hub_(hub), view_(std::move(view)) {}

void Publisher::markChanged() {
    // Keeps the time of the first unpublished change: changes at 100 and 140 go out as 100.
    if (!changedAtMs_) changedAtMs_ = wallClockMs();
    if (posted_) return;
    posted_ = true;
    // The loop may run this after the publisher is destroyed, so the token is tested before a
    // member is touched.
    std::weak_ptr<bool> alive = alive_;
    loop_.post([this, alive] {
        if (alive.expired()) return;
        posted_ = false;
        publish();
    });
}

void Publisher::publish() {
    constexpr auto replace = nlohmann::json::error_handler_t::replace;
    nlohmann::json v = view_();
    std::string text = v.dump(-1, ' ', false, replace);
    // Compared before the sequence and times are added, since those would make each text differ.
    if (text == last_) {
        changedAtMs_ = 0;
        return;
    }
    last_ = std::move(text);
    const std::int64_t now = wallClockMs();
    v["sequence"] = ++sequence_;
    v["changedAtMs"] = changedAtMs_ ? changedAtMs_ : now;
    v["publishedAtMs"] = now;
    v["tick"] = ticks_;
    hub_.publishSnapshot(v.dump(-1, ' ', false, replace));
    changedAtMs_ = 0;
}

void Publisher::tick() {
    ++ticks_;
    hub_.publishTick(nlohmann::json{{"tick", ticks_}, {"atMs", wallClockMs()}}.dump());
    publish();
}

}  // namespace cab::host
