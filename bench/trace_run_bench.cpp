// `run` of a scenario of 100,000 timer ticks, with its trace written as it was before (a JSON tree per
// record, every record kept) and as it is now (each line written straight out, nothing kept), paired
// in one run; and the peak memory of the program running a simulated hour and a simulated week.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <streambuf>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/scenario.h"
#include "host/scenario_runner.h"

namespace cab {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

const fs::path& scratch() {
    static const fs::path folder = [] {
        fs::path f = fs::temp_directory_path() / ("cabinet-trace-bench-" + std::to_string(::getpid()));
        fs::create_directories(f);
        return f;
    }();
    return folder;
}

// The demo line shown, then `ticks` seconds of its timer, then shut down.
host::Scenario ticking(int ticks) {
    host::Scenario s;
    s.project = fs::path(CABINET_SOURCE_DIR) / "examples" / "demo-line";
    s.steps = {host::step::Create{}, host::step::Show{}};
    for (int left = ticks; left > 0; left -= 100000)
        s.steps.push_back(host::step::Tick{std::min(left, 100000)});
    s.steps.push_back(host::step::Terminate{});
    return s;
}

fs::path scenarioFile(int ticks) {
    ordered_json steps = ordered_json::array({{{"do", "create"}}, {{"do", "show"}}});
    for (int left = ticks; left > 0; left -= 100000)
        steps.push_back({{"do", "tick"}, {"count", std::min(left, 100000)}});
    steps.push_back({{"do", "terminate"}});
    const fs::path file = scratch() / ("ticks-" + std::to_string(ticks) + ".json");
    std::ofstream(file) << ordered_json{
        {"project", (fs::path(CABINET_SOURCE_DIR) / "examples" / "demo-line").string()},
        {"steps", steps}}.dump();
    return file;
}

// Swallows the trace and counts it, as a file would take it.
class CountingBuffer : public std::streambuf {
  public:
    std::size_t bytes = 0;

  protected:
    int overflow(int c) override {
        ++bytes;
        return c == EOF ? 0 : c;
    }
    std::streamsize xsputn(const char*, std::streamsize n) override {
        bytes += static_cast<std::size_t>(n);
        return n;
    }
};

// The trace as it was written before: each record made into a JSON tree and dumped, and kept.
class TreePerRecord final : public host::TraceSink {
  public:
    explicit TreePerRecord(std::ostream& out) : out_(out) {}

    void record(const TraceRecord& r) override {
        kept_.push_back(r);
        ordered_json j;
        if (const auto* c = std::get_if<CallRecord>(&r)) {
            j["call"] = c->component + "." + c->member;
            j["kind"] = c->kind;
            j["args"] = ordered_json::array();
            for (const auto& a : c->args) j["args"].push_back(arg(a));
            if (c->result) j["result"] = arg(*c->result);
            if (c->failure) j["failure"] = c->failure;
        } else {
            j["record"] = r.index();
        }
        line(j);
    }
    void report(const errlog::Report& r) override {
        line(ordered_json{{"report",
                           {{"number", r.number},
                            {"description", r.description},
                            {"source", r.source},
                            {"procedure", r.procedure},
                            {"first", r.first}}}});
    }
    void step(std::size_t number, std::string_view name, std::optional<int>) override {
        line(ordered_json{{"step", number}, {"do", name}});
    }
    void messageBox(std::string_view text) override { line(ordered_json{{"messageBox", text}}); }
    void note(std::string_view text) override { line(ordered_json{{"note", text}}); }

  private:
    static ordered_json arg(const RecordedArg& a) {
        return {{"type", varTypeName(a.type)}, {"value", a.value}};
    }
    void line(const ordered_json& j) {
        out_ << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    }

    std::ostream& out_;
    std::vector<TraceRecord> kept_;
};

void RunTreePerRecord(benchmark::State& state) {
    const host::Scenario s = ticking(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CountingBuffer buffer;
        std::ostream out(&buffer), err(&buffer);
        TreePerRecord trace(out);
        if (host::runScenario(s, trace, err) != 0) state.SkipWithError("the scenario did not run");
        state.counters["trace_MiB"] = static_cast<double>(buffer.bytes) / (1 << 20);
    }
}

void RunWrittenDirectly(benchmark::State& state) {
    const host::Scenario s = ticking(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CountingBuffer buffer;
        std::ostream out(&buffer), err(&buffer);
        if (host::runScenario(s, host::TraceFormat::Json, out, err) != 0)
            state.SkipWithError("the scenario did not run");
        state.counters["trace_MiB"] = static_cast<double>(buffer.bytes) / (1 << 20);
    }
}

// Runs `cabinet run file` with its trace thrown away and returns its peak resident memory in KiB, or -1.
// A child inherits the high-water mark of the process it was forked from, so this runs in a process
// that was just started (see main), never in the benchmark's own.
long peakOfRun(const char* file) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::execl(CABINET_PROGRAM, CABINET_PROGRAM, "run", file, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child) return -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
}

// The program's own peak resident memory for `cabinet run` of the scenario.
void PeakMemoryOfRun(benchmark::State& state) {
    const fs::path file = scenarioFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int out[2];
        if (::pipe(out) != 0) return state.SkipWithError("no pipe");
        const pid_t measurer = ::fork();
        if (measurer == 0) {
            ::dup2(out[1], 1);
            ::execl("/proc/self/exe", "trace_run_bench", "--peak-of-run", file.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        char text[32] = {};
        const ssize_t n = ::read(out[0], text, sizeof text - 1);
        ::close(out[0]);
        int status = 0;
        ::waitpid(measurer, &status, 0);
        const long kib = n > 0 ? std::strtol(text, nullptr, 10) : -1;
        if (kib <= 0) return state.SkipWithError("the program did not run");
        state.counters["peak_MiB"] = static_cast<double>(kib) / 1024.0;
    }
}

BENCHMARK(RunTreePerRecord)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(RunWrittenDirectly)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PeakMemoryOfRun)->Arg(3600)->Arg(604800)->Iterations(1)->Unit(benchmark::kMillisecond);

class PairReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration) continue;
            results[r.run_name.str()] =
                r.counters.count("peak_MiB") ? double(r.counters.at("peak_MiB")) : r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> results;
};

}  // namespace
}  // namespace cab

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--peak-of-run") {
        std::printf("%ld\n", cab::peakOfRun(argv[2]));
        return 0;
    }
    // The program and the runs here use a registry file and an error log of their own.
    ::setenv("CABINET_REGISTRY", (cab::scratch() / "registry.txt").c_str(), 1);
    ::setenv("CABINET_LOG_DIR", cab::scratch().c_str(), 1);
    benchmark::Initialize(&argc, argv);
    cab::PairReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& r = reporter.results;
    const std::string tree = "RunTreePerRecord/100000/iterations:1",
                      direct = "RunWrittenDirectly/100000/iterations:1";
    if (r.count(tree) && r.count(direct))
        std::printf("run of 100,000 ticks, tree per record / written directly: %.2f (goal: at least 4)\n",
                    r[tree] / r[direct]);
    const std::string hour = "PeakMemoryOfRun/3600/iterations:1",
                      week = "PeakMemoryOfRun/604800/iterations:1";
    if (r.count(hour) && r.count(week))
        std::printf("peak memory, a week / an hour: %.3f (goal: at most 1.10)\n", r[week] / r[hour]);
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(cab::scratch(), ignored);
}
