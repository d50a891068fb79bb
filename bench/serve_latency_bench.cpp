// How soon a change of the page reaches a browser: the simulator in this process, an event-stream
// client beside it. Each run switches the line's fault on or off through an override of the alarm
// statistics and has the page poll (the header's "events present" runs the poll at once, as a tick
// does); the time is from the request to the stream delivering key 10's new colour.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "host/serve_command.h"

namespace cab {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

struct Served {
    host::ServeSession session;
    std::unique_ptr<httplib::Client> client;
    std::unique_ptr<httplib::Client> streamClient;
    std::thread stream;
    std::mutex mutex;
    std::condition_variable seen;
    std::string key10;
    std::int64_t serverMs = 0;  // the server's own part: the change to its snapshot
    bool stopping = false;

    Served() {
        const auto log = std::filesystem::temp_directory_path() / "cabinet-serve-bench";
        ::setenv("CABINET_LOG_DIR", log.c_str(), 1);
        host::ServeOptions options;
        options.project = std::filesystem::path(CABINET_SOURCE_DIR) / "examples" / "demo-line";
        options.port = 0;
        std::string error;
        if (!session.start(options, error)) std::abort();
        client = std::make_unique<httplib::Client>("127.0.0.1", session.port());
        streamClient = std::make_unique<httplib::Client>("127.0.0.1", session.port());
        streamClient->set_read_timeout(60, 0);
        stream = std::thread([this] { readStream(); });
        closeBoxes();
    }

    ~Served() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        session.stop();  // ends the stream
        stream.join();
    }

    // The bench program is not the page's library: its start-up may find no bitmap of its own name.
    void closeBoxes() {
        for (int i = 0; i < 100; ++i) {
            const auto r = client->Get("/api/state");
            const json s = r ? json::parse(r->body, nullptr, false) : json();
            if (s.is_object() && s["messageBox"].is_object())
                (void)post("/api/message-box/ok", {{"id", s["messageBox"]["id"]}});
            else if (s.is_object() && s["page"].is_object() && s["page"]["timerRunning"] == true)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    void readStream() {
        std::string buffer;
        (void)streamClient->Get("/events", [this, &buffer](const char* data, std::size_t length) {
            buffer.append(data, length);
            std::size_t end;
            while ((end = buffer.find("\n\n")) != std::string::npos) {
                const std::string event = buffer.substr(0, end);
                buffer.erase(0, end + 2);
                const std::string prefix = "event: snapshot\ndata: ";
                if (!event.starts_with(prefix)) continue;
                const json s = json::parse(event.substr(prefix.size()), nullptr, false);
                if (!s.is_object() || !s["page"].is_object()) continue;
                std::lock_guard lock(mutex);
                key10 = s["page"]["footer"]["keys"][9]["colour"];
                serverMs = s["publishedAtMs"].get<std::int64_t>() - s["changedAtMs"].get<std::int64_t>();
                seen.notify_all();
            }
            std::lock_guard lock(mutex);
            return !stopping;
        });
    }

    void post(const std::string& path, const json& body) {
        (void)client->Post(path.c_str(), body.dump(), "application/json");
    }
};

void ChangeToBrowser(benchmark::State& state) {
    Served served;
    bool fault = false;
    double serverMs = 0;
    for (auto _ : state) {
        fault = !fault;
        const std::string wanted = fault ? "#ff0000" : "#c0c0c0";
        served.post("/api/override", {{"group", 0}, {"kind", 1}, {"first", fault ? 1 : 0}, {"second", 0}});
        const auto start = Clock::now();
        served.post("/api/header", {{"event", "events-present"}});
        std::unique_lock lock(served.mutex);
        served.seen.wait(lock, [&] { return served.key10 == wanted; });
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        serverMs += static_cast<double>(served.serverMs);
    }
    state.counters["server_change_to_snapshot_ms"] = serverMs / static_cast<double>(state.iterations());
}
BENCHMARK(ChangeToBrowser)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
}  // namespace cab

BENCHMARK_MAIN();
