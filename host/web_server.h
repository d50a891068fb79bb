#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/request_checks.h"
#include "host/server_limits.h"

namespace cab::host {

class Simulator;
class SnapshotHub;
class UiBridge;

// The simulator's web server: the page and its scripts from the program itself, the page's state as
// JSON and as a stream of server-sent events, pictures as PNG, and the changes the browser asks for,
// each a POST of a JSON object from the server's own origin. Every connection has a thread of its own,
// within the limits; the threads never touch the page: every request that needs it is work posted to
// the UI loop through the bridge.
class WebServer {
  public:
    WebServer(UiBridge& bridge, SnapshotHub& hub, Simulator& simulator, const ServerLimits& limits = {});
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Listens on `bind`:`port` (port 0: a free one); false with `error` when the address cannot be had.
    [[nodiscard]] bool start(const std::string& bind, int port, std::string& error);
    // Stops listening and waits for the server's threads; the hub and the bridge must be stopped first
    // so that no thread waits on them.
    void stop();

    [[nodiscard]] const ServerAddress& address() const;
    // http://ADDRESS:PORT/
    [[nodiscard]] std::string url() const;
    [[nodiscard]] ServerCounters counters() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace cab::host
