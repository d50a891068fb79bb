#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/framework/ui_loop.h"

namespace cab::host {

// What the simulator answers a request: an HTTP status and a JSON body, or bytes of another type.
struct Reply {
    int status = 200;
    nlohmann::json body = nlohmann::json::object();
    std::string bytes;
    std::string contentType;  // set for a reply in bytes

    [[nodiscard]] static Reply error(int status, std::string message);
    [[nodiscard]] static Reply ok(nlohmann::json body = nlohmann::json::object());
};

// How the server's threads reach the page: they post work to the UI loop and wait for its reply. The
// page and its controls are only ever touched by that work, on the UI thread.
class UiBridge {
  public:
    explicit UiBridge(fw::UiLoop& loop) : loop_(loop) {}
    UiBridge(const UiBridge&) = delete;
    UiBridge& operator=(const UiBridge&) = delete;

    // Any thread: runs `work` on the UI thread and waits for its reply, at most `timeout` (503 then).
    [[nodiscard]] Reply call(std::function<Reply()> work,
                             std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // UI thread: answers the call whose work runs now, before that work returns. A modal box that the
    // work opened answers this way, so the browser is not kept waiting until the box is closed.
    void answerEarly(const Reply& reply);

    // UI thread: called after every piece of posted work with its reply, before the answer goes out.
    void setAfterWork(std::function<void(Reply&)> hook) { afterWork_ = std::move(hook); }

    // Every waiting and every later call answers 503: the simulator is shutting down.
    void stop();

  private:
    struct Pending;

    fw::UiLoop& loop_;
    std::mutex mutex_;
    bool stopped_ = false;
    std::vector<std::weak_ptr<Pending>> waiting_;
    std::vector<std::shared_ptr<Pending>> working_;  // UI thread only: the calls being worked, innermost last
    std::function<void(Reply&)> afterWork_;
};

}  // namespace cab::host
