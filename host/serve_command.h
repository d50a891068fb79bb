#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

#include <CLI/CLI.hpp>

#include "host/project.h"
#include "host/server_limits.h"
#include "host/snapshot_hub.h"
#include "host/ui_bridge.h"

namespace cab::fw {
class UiLoop;
}

namespace cab::host {

class Simulator;
class WebServer;

struct ServeOptions {
    std::filesystem::path project;
    int port = 8080;  // 0: a free port
    std::string bind = "127.0.0.1";
    std::string language = "en";
    // The page's timer ticks only when a request steps the clock (tests that must not race time).
    bool steppedClock = false;
    ServerLimits limits;
};

// One simulator in this process: the station and its page on a UI thread of their own, with the
// real clock and the page's own timer, and the web server on its threads. One at a time: the station
// registers its classes, handlers and listeners process-wide.
class ServeSession {
  public:
    ServeSession();
    ~ServeSession();
    ServeSession(const ServeSession&) = delete;
    ServeSession& operator=(const ServeSession&) = delete;

    // Loads the project, stands up the station, starts serving and then creates and shows the page.
    // False with `error` when the project cannot be loaded or the address cannot be had.
    [[nodiscard]] bool start(const ServeOptions& options, std::string& error);
    // Stops serving, closes every modal box, terminates and releases the page; waits for all threads.
    void stop();

    // Why the station could not register the page library as it came up; empty when it could.
    [[nodiscard]] std::string registrationProblem() const;
    [[nodiscard]] std::string url() const;
    [[nodiscard]] int port() const;
    // What the web server has done with connections; all zero when it does not run.
    [[nodiscard]] ServerCounters serverCounters() const;
    // Why the station could not register the page library at start-up; empty when it could.
    // Runs `work` on the UI thread, as the server's requests do.
    [[nodiscard]] Reply onUi(std::function<Reply(Simulator&)> work);

  private:
    void runUi(const ServeOptions& options, const Project& project);

    SnapshotHub hub_;
    std::unique_ptr<UiBridge> bridge_;
    std::unique_ptr<WebServer> server_;
    std::thread ui_;
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    Simulator* simulator_ = nullptr;
    fw::UiLoop* loop_ = nullptr;
    std::string registrationProblem_;
};

// `cabinet serve`: serves until SIGINT or SIGTERM and prints the page's address first. 0, or 2 when
// it cannot start.
int runServe(const ServeOptions& options, std::ostream& out, std::ostream& err);

// Adds `serve` to the command line; the exit code goes to `exitCode`.
void addServeCommand(CLI::App& app, int& exitCode);

}  // namespace cab::host
