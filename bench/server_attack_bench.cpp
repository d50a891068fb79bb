// How soon the page's browser is answered while others attack the server: the simulator in this
// process with its default limits, attackers on other loopback addresses holding slow requests or
// event streams, and a new connection of the browser asking for the page's state.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/serve_command.h"

namespace cab {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// A connection from `from` that has sent `bytes` and holds on.
int holdOpen(int port, const std::string& from, const std::string& bytes) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{}, server{};
    local.sin_family = server.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    server.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
        ::close(fd);
        return -1;
    }
    (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    return fd;
}

struct Served {
    host::ServeSession session;
    std::vector<int> attackers;

    Served() {
        const auto log = std::filesystem::temp_directory_path() / "cabinet-attack-bench";
        ::setenv("CABINET_LOG_DIR", log.c_str(), 1);
        host::ServeOptions options;
        options.project = std::filesystem::path(CABINET_SOURCE_DIR) / "examples" / "demo-line";
        options.port = 0;
        std::string error;
        if (!session.start(options, error)) std::abort();
        closeBoxes();
    }
    ~Served() {
        for (int fd : attackers) ::close(fd);
        session.stop();
    }

    // The bench program is not the page's library: its start-up may find no bitmap of its own name.
    void closeBoxes() {
        httplib::Client client("127.0.0.1", session.port());
        for (int i = 0; i < 100; ++i) {
            const auto r = client.Get("/api/state");
            const json s = r ? json::parse(r->body, nullptr, false) : json();
            if (s.is_object() && s["messageBox"].is_object())
                (void)client.Post("/api/message-box/ok", json{{"id", s["messageBox"]["id"]}}.dump(),
                                  "application/json");
            else if (s.is_object() && s["page"].is_object() && s["page"]["timerRunning"] == true)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    std::string host() const { return "Host: 127.0.0.1:" + std::to_string(session.port()) + "\r\n"; }

    // `count` connections from each of `clients` addresses (127.0.0.2 on), each sending `bytes`.
    void attack(int clients, int count, const std::string& bytes) {
        for (int c = 0; c < clients; ++c)
            for (int i = 0; i < count; ++i) {
                const int fd = holdOpen(session.port(), "127.0.0." + std::to_string(2 + c), bytes);
                if (fd >= 0) attackers.push_back(fd);
            }
    }

    // The browser's new connection asking for the state; the time it took.
    double stateSeconds(benchmark::State& state) {
        httplib::Client client("127.0.0.1", session.port());
        client.set_read_timeout(30, 0);
        const auto start = Clock::now();
        const auto r = client.Get("/api/state");
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!r || r->status != 200) state.SkipWithError("the browser was not answered");
        return seconds;
    }
};

void run(benchmark::State& state, Served& served) {
    for (auto _ : state) state.SetIterationTime(served.stateSeconds(state));
    const host::ServerCounters c = served.session.serverCounters();
    state.counters["open"] = static_cast<double>(c.open);
    state.counters["evicted"] = static_cast<double>(c.evicted);
    state.counters["refused"] = static_cast<double>(c.refused);
}

void NoAttack(benchmark::State& state) {
    Served served;
    run(state, served);
}

// Headers that never end: 20 from one client, then 64 from each of 8 clients.
void SlowHeaders(benchmark::State& state) {
    Served served;
    const std::string slow = "GET /api/state HTTP/1.1\r\n" + served.host() + "X-Slow: ";
    served.attack(1, 20, slow);
    served.attack(8, 64, slow);
    run(state, served);
}

// 500 event streams asked for by 10 clients.
void EventStreams(benchmark::State& state) {
    Served served;
    served.attack(10, 50, "GET /events HTTP/1.1\r\n" + served.host() + "\r\n");
    run(state, served);
}

// Bodies that never end, declared within the limit.
void SlowBodies(benchmark::State& state) {
    Served served;
    served.attack(8, 64,
                  "POST /api/key HTTP/1.1\r\n" + served.host() +
                      "Content-Type: application/json\r\nContent-Length: 100\r\n\r\n{");
    run(state, served);
}

BENCHMARK(NoAttack)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(SlowHeaders)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(EventStreams)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(SlowBodies)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace
}  // namespace cab

BENCHMARK_MAIN();
