/*
 * Serves the simulator over HTTP until SIGINT or SIGTERM arrives. The station and the simulator
 * live on the stack of a UI thread, which publishes pointers to them under a mutex. The starting
 * thread waits for those pointers before it brings up the web server. After that, work for the
 * simulator goes through the bridge or is posted to the loop, so that it runs on the UI thread.
 */
#include "host/serve_command.h"

#include <csignal>
#include <iostream>

#include "host/project.h"
#include "host/settings.h"
#include "host/simulator.h"
#include "host/station.h"
#include "host/text_table.h"
#include "host/web_server.h"

namespace cab::host {

ServeSession::ServeSession() = default;

ServeSession::~ServeSession() {
    stop();
}

bool ServeSession::start(const ServeOptions& options, std::string& error) {
    // A joinable thread marks a running session. The checks below come before the thread starts,
    // so a failure there leaves nothing to take down.
    if (ui_.joinable()) {
        error = "the simulator runs already";
        return false;
    }
    if (!knownLanguage(options.language)) {
        error = "the languages are en, de and ar";
        return false;
    }
    ProjectError projectError;
    const auto project = loadProject(options.project, projectError);
    if (!project) {
        error = projectError.message;
        return false;
    }
    if (!configureErrorLog(error)) return false;
    // Options and project are copied into the thread, which outlives the caller's references.
    ui_ = std::thread([this, options, project = *project] { runUi(options, project); });
    {
        std::unique_lock lock(mutex_);
        // The predicate also covers a notification sent before this wait begins. Once it holds,
        // the bridge and the loop are set too.
        ready_.wait(lock, [this] { return simulator_ != nullptr; });
    }
    server_ = std::make_unique<WebServer>(*bridge_, hub_, *simulator_, options.limits);
    if (!server_->start(options.bind, options.port, error)) {
        // Dropped first, so that stop() does not stop a server that never started.
        server_.reset();
        stop();
        return false;
    }
    Simulator* simulator = simulator_;
    // Posted only once the server has started, so a failed bind creates no page. The result is
    // dropped: start() succeeds without waiting for the page.
    loop_->post([simulator] { (void)simulator->startPage(); });
    return true;
}

void ServeSession::runUi(const ServeOptions& options, const Project& project) {
    {
        Station station(options.steppedClock ? fw::UiLoop::ClockMode::Manual : fw::UiLoop::ClockMode::Real);
        station.load(project);
        bridge_ = std::make_unique<UiBridge>(station.loop);
        Simulator simulator(station, *bridge_, hub_, project.folder, options.language);
        bridge_->setAfterWork([&simulator](Reply& reply) {
            // Published before the number is read; otherwise the answer would carry the number of
            // a snapshot without the work's effect.
            simulator.publish();
            // Whoever holds the answer can wait for the snapshot that shows its effect.
            if (reply.contentType.empty() && reply.body.is_object())
                reply.body["sequence"] = simulator.sequence();
        });
        // A first snapshot is published before start() is let past its wait, and so before the
        // server exists.
        simulator.publish();
        {
            std::lock_guard lock(mutex_);
            simulator_ = &simulator;
            loop_ = &station.loop;
            registrationProblem_ = station.registrationProblem();
        }
        ready_.notify_all();
        station.loop.run();
        // The hook refers to the simulator on this stack, while the bridge outlives this scope.
        bridge_->setAfterWork(nullptr);
        simulator.stopPage();
    }
}

// Safe to repeat: without a joinable thread it does nothing, so the destructor can follow an
// explicit stop. The server goes before the UI thread is joined, because it was given the
// simulator that lives on that thread's stack.
void ServeSession::stop() {
    if (!ui_.joinable()) return;
    hub_.close();
    if (bridge_) bridge_->stop();
    if (server_) {
        server_->stop();
        server_.reset();
    }
    Simulator* simulator = simulator_;
    loop_->post([simulator] { simulator->shutDown(); });
    loop_->quit();
    ui_.join();
    // Cleared only after the join. A stale pointer would let a later start() pass its wait before
    // the new simulator exists.
    simulator_ = nullptr;
    loop_ = nullptr;
}

// Returns a copy kept in the session, so runServe can still report it after a failed bind has
// ended the station.
std::string ServeSession::registrationProblem() const {
    std::lock_guard lock(mutex_);
    return registrationProblem_;
}

std::string ServeSession::url() const {
    return server_ ? server_->url() : std::string();
}

int ServeSession::port() const {
    return server_ ? server_->address().port : 0;
}

ServerCounters ServeSession::serverCounters() const {
    return server_ ? server_->counters() : ServerCounters{};
}

// The bridge stays set after stop(), so it is the null simulator that tells a stopped session and
// gives the 503.
Reply ServeSession::onUi(std::function<Reply(Simulator&)> work) {
    if (!bridge_ || !simulator_) return Reply::error(503, "the simulator is not running");
    Simulator* simulator = simulator_;
    return bridge_->call([simulator, work = std::move(work)] { return work(*simulator); });
}

int runServe(const ServeOptions& options, std::ostream& out, std::ostream& err) {
    // Only this thread takes the stop signals: every thread started from here inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the browser has closed then fails with an error instead of ending
    // the process.
    std::signal(SIGPIPE, SIG_IGN);

    ServeSession session;
    std::string error;
    const bool started = session.start(options, error);
    // Reported but not fatal: serving goes on if the start succeeded.
    if (const std::string problem = session.registrationProblem(); !problem.empty())
        err << "cabinet: " << problem << "\n";
    if (!started) {
        err << "cabinet: " << error << "\n";
        return 2;
    }
    out << "Serving the cabinet page at " << session.url() << std::endl;
    int signal = 0;
    // sigwait needs these signals blocked, which the mask set before the session started ensures.
    sigwait(&stopSignals, &signal);
    session.stop();
    return 0;
}

void addServeCommand(CLI::App& app, int& exitCode) {
    // CLI11 writes into these during parsing, after this function has returned; the callback's
    // copies of the pointers keep them alive. exitCode is held by reference and must outlive the
    // parse.
    auto options = std::make_shared<ServeOptions>();
    auto project = std::make_shared<std::string>(demoProjectFolder().string());
    CLI::App* cmd = app.add_subcommand("serve", "Show the page in a browser and drive it from there");
    cmd->add_option("--project", *project, "the line's project folder; the demo line by default");
    cmd->add_option("--port", options->port, "the port to listen on; 0 picks a free one")
        ->check(CLI::Range(0, 65535));
    cmd->add_option("--bind", options->bind, "the address to listen on");
    cmd->add_option("--language", options->language, "the language of the key texts and the caption")
        ->check(CLI::IsMember({"en", "de", "ar"}));
    cmd->add_flag("--stepped-clock", options->steppedClock,
                  "the clock moves only when POST /api/clock asks it to (for tests)");
    cmd->callback([options, project, &exitCode] {
        options->project = *project;
        std::string error;
        // Read only when the serve command is chosen, so a bad limit in the environment does not
        // disturb other commands.
        const auto limits = serverLimitsFromEnvironment(error);
        if (!limits) {
            std::cerr << "cabinet: " << error << "\n";
            exitCode = 2;
            return;
        }
        options->limits = *limits;
        exitCode = runServe(*options, std::cout, std::cerr);
    });
}

}  // namespace cab::host
