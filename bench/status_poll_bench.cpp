// One status poll against the simulated runtime and footer, in a steady state (no colour changes) and
// with every colour changing, beside two references:
//   - the fair baseline: the same poll without its guards. It makes everything the poll must make (the
//     child lookup, the late-bound calls with their argument variants and error info, the result
//     coercions, the checked sums) and is checked at start to make exactly the poll's calls;
//   - the direct-call floor: the same number of calls, each a direct virtual call on the same objects.
// Prints the poll against each, and the heap allocations (counted at malloc level) of one steady poll
// without recording and with recording on, as the simulator runs the page.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/allocation_counter.h"
#include "control/cabinet.h"
#include "control/child_members.h"
#include "packaging/page_factory.h"
#include "platform/automation/coerce.h"
#include "platform/automation/late_binding.h"
#include "platform/automation/probe.h"
#include "platform/automation/variant.h"
#include "platform/automation/whole_number.h"
#include "platform/controls/footer.h"
#include "platform/controls/register_controls.h"
#include "platform/errorlog/error_log.h"
#include "platform/framework/standard_controls.h"
#include "platform/os/class_registry.h"
#include "platform/runtime/simulated_runtime.h"
#include "services/runtime_access.h"

namespace cab {
namespace {

constexpr std::int32_t Grey = 0xC0C0C0, Yellow = 0x00FFFF, Red = 0x0000FF;

struct Line {
    rt::SimulatedRuntime runtime;
    Ref<Cabinet> page;
    ctl::Footer* footer = nullptr;

    Line() {
        fw::registerStandardControls();
        ctl::registerControls();
        errlog::registerErrorLog();
        runtime.registerClasses();
        const std::pair<const char*, Variant> variables[] = {
            {"Ch-1.intern<.ocxname>", Variant::text("")},
            {"parameter<.liniendisplay>", Variant::boolean(true)},
            {"Ch-1.intern<.aktuelle_maschine>", Variant::i2(1)},
            {"parameter<.bde_manueller_stillstand>", Variant::boolean(true)},
            {"parameter<.maschinenanzahl>", Variant::i2(0)},
            {"Ch-1.param_client<.hinter_detail>", Variant::boolean(false)},
            {"parameter<.aufloesung>", Variant::i2(1280)},
            {"Ch-1.param_client<.arabisch>", Variant::boolean(false)},
            {"Ch-1.int_linie<.li_a_bits>", Variant::i2(2)},
        };
        for (const auto& [name, value] : variables) runtime.define(name, value);
        if (packaging::createPage(page).failed()) std::abort();
        Ref<Dispatch> f;
        (void)page->fw::UserControl::child("Fußzeile", f);
        footer = static_cast<ctl::Footer*>(f.get());
        for (int k : {4, 5, 7, 8, 9}) footer->key(k).enabled = true;
        alarms(false);
        page->Timer_Timer();  // the colours now stand
    }

    // Two alarm states that give every coloured key another colour.
    void alarms(bool faults) {
        for (int k : {4, 5, 7, 8, 9})
            runtime.setAlarmCounts(static_cast<std::int16_t>(1100 + k), 0, {faults ? 1 : 0, 1, true});
        runtime.setAlarmCounts(1102, 0, {0, 0, true});
        runtime.setAlarmCounts(1106, 0, {faults ? 1 : 0, 1, true});
        runtime.setAlarmCounts(0, 2, {1, 0, true});
        runtime.setAlarmCounts(0, 1, {faults ? 10 : 0, 10, true});
        runtime.setAlarmCounts(0, 0, {3, 4, true});
    }
};

Line& line() {
    static Line l;
    return l;
}

// The poll's steps as Timer_Timer takes them, statement for statement, without the guards.
void baselinePoll(Cabinet& page) {
    using MGlobal::QueryState;
    Integer firstSum = 0, secondSum = 0, lineFault = 0;
    bool key6Allowed = false;
    std::int32_t wanted = 0;
    Long first = 0, second = 0;
    Dispatch* const footer = page.childObject(page::Fusszeile);
    auto switchKey = [&](std::uint8_t key, bool on) {
        putProperty(footer, page::fusszeile::TasteEnabled, "TasteEnabled", Variant::ui1(key),
                    Variant::boolean(on));
    };
    auto setColour = [&](std::int16_t key) {
        std::int16_t k = key;
        const Variant current =
            getProperty(footer, page::fusszeile::TasteFarbeAktuell, "TasteFarbeAktuell", Variant::refI2(&k));
        if (asLong(current) != wanted)
            putProperty(footer, page::fusszeile::TasteFarbe, "TasteFarbe",
                        Variant::ui1(static_cast<std::uint8_t>(key)), Variant::i4(wanted));
    };
    auto testKey3 = [&] {
        if (!QueryState(0, 0, first, second)) return;
        const bool on = first + second - page.SymbolGesetzt > 0;
        page.TestAnzahl = on ? Integer(first + second) : Integer(0);
        switchKey(3, on);
    };
    for (std::int16_t k = 4; k <= 9; ++k) {
        if (k == 6) continue;
        if (!asBoolean(getProperty(footer, page::fusszeile::TasteAktiv, "TasteAktiv", Variant::refI2(&k))))
            continue;
        wanted = Grey;
        if (!QueryState(static_cast<std::int16_t>(1100 + k), 0, first, second)) continue;
        firstSum = firstSum + first;
        secondSum = secondSum + second;
        if (second > 0) wanted = Yellow;
        if (first > 0) wanted = Red;
        setColour(k);
    }
    for (std::int16_t group : {1102, 1106}) {
        if (!QueryState(group, 0, first, second)) continue;
        firstSum = firstSum + first;
        secondSum = secondSum + second;
    }
    if (page.LinienDisplay) {
        const std::int16_t bits = asInteger(MGlobal::GetValue("Ch-1.int_linie<.li_a_bits>"));
        if (bits == 1) {
            firstSum = firstSum + 1;
            lineFault = 1;
        } else if (bits == 2 || bits == 4) {
            secondSum = secondSum + 1;
        }
    }
    if (QueryState(0, 2, first, second)) key6Allowed = first - lineFault > 0 && page.BdeManuellerStillstand;
    wanted = Grey;
    if (QueryState(0, 1, first, second)) {
        if (first - firstSum > 0)
            wanted = Red;
        else if (second - secondSum > 0)
            wanted = Yellow;
    }
    setColour(10);
    testKey3();
    if (page.BdeManuellerStillstand && QueryState(1106, 0, first, second)) {
        wanted = first > 0 ? Red : second > 0 ? Yellow : Grey;
        if (first <= 0 && second > 0) key6Allowed = true;
        setColour(6);
    }
    switchKey(6, key6Allowed);
    testKey3();
}

// The footer's keys as a plain C++ interface, for the floor: what each late-bound member does, reached
// by one virtual call.
class KeyBar {
  public:
    virtual ~KeyBar() = default;
    virtual bool active(int key) = 0;
    virtual std::int32_t colour(int key) = 0;
    virtual void setColour(int key, std::int32_t colour) = 0;
    virtual void setEnabled(int key, bool on) = 0;
};

class FooterKeyBar final : public KeyBar {
  public:
    explicit FooterKeyBar(ctl::Footer& footer) : footer_(footer) {}
    bool active(int key) override { return footer_.key(key).enabled; }
    std::int32_t colour(int key) override { return footer_.key(key).color; }
    void setColour(int key, std::int32_t colour) override { footer_.key(key).color = colour; }
    void setEnabled(int key, bool on) override { footer_.key(key).enabled = on; }

  private:
    ctl::Footer& footer_;
};

// The poll's calls, as many and in the same order, each a direct virtual call.
void floorPoll(KeyBar& keys, rt::RuntimeService& service, rt::VariableAccess& variables) {
    std::int32_t first = 0, second = 0, sum = 0;
    VariantBool valid = 0;
    for (int k : {4, 5, 7, 8, 9}) {
        if (!keys.active(k)) continue;
        (void)service.QueryState(static_cast<std::int16_t>(1100 + k), 0, &first, &second, &valid);
        sum += first + second;
        if (keys.colour(k) != sum) benchmark::DoNotOptimize(sum);
    }
    for (std::int16_t group : {1102, 1106}) (void)service.QueryState(group, 0, &first, &second, &valid);
    Variant bits;
    (void)variables.GetValue("Ch-1.int_linie<.li_a_bits>", &bits);
    (void)service.QueryState(0, 2, &first, &second, &valid);
    (void)service.QueryState(0, 1, &first, &second, &valid);
    if (keys.colour(10) != first) benchmark::DoNotOptimize(first);
    (void)service.QueryState(0, 0, &first, &second, &valid);
    keys.setEnabled(3, first + second > 0);
    (void)service.QueryState(1106, 0, &first, &second, &valid);
    if (keys.colour(6) != first) benchmark::DoNotOptimize(first);
    keys.setEnabled(6, second > 0);
    (void)service.QueryState(0, 0, &first, &second, &valid);
    keys.setEnabled(3, first + second > 0);
    benchmark::DoNotOptimize(sum);
}

// The baseline is fair only while it makes exactly the poll's calls.
void checkBaselineMakesThePollsCalls(Line& l) {
    Probe& probe = Probe::instance();
    probe.setRecording(true);
    probe.clearRecords();
    l.page->Timer_Timer();
    std::vector<std::string> poll, baseline;
    for (const CallRecord& r : probe.takeRecords()) poll.push_back(r.toString());
    baselinePoll(*l.page);
    for (const CallRecord& r : probe.takeRecords()) baseline.push_back(r.toString());
    probe.setRecording(false);
    if (poll != baseline) {
        std::fprintf(stderr, "the baseline makes other calls than the poll (%zu against %zu)\n",
                     baseline.size(), poll.size());
        std::abort();
    }
}

// Runs `poll` on the steady line and counts its allocations.
template <class Poll>
void steady(benchmark::State& state, Poll poll) {
    Line& l = line();
    l.alarms(false);
    l.page->Timer_Timer();
    std::size_t allocations = 0, runs = 0;
    for (auto _ : state) {
        const std::size_t before = bench::count();
        poll(l);
        allocations += bench::count() - before;
        ++runs;
    }
    state.counters["allocations_per_poll"] = static_cast<double>(allocations) / static_cast<double>(runs);
}

void SteadyPoll(benchmark::State& state) {
    steady(state, [](Line& l) { l.page->Timer_Timer(); });
}

// As the simulator runs the page: every call recorded and heard by a listener, none kept.
void SteadyPollRecording(benchmark::State& state) {
    Probe& probe = Probe::instance();
    probe.setKeptRecords(0);
    probe.setRecording(true);
    int puts = 0;
    probe.setListener([&puts](const TraceRecord& r) {
        if (const auto* call = std::get_if<CallRecord>(&r); call && call->kind == "put") ++puts;
    });
    steady(state, [](Line& l) { l.page->Timer_Timer(); });
    benchmark::DoNotOptimize(puts);
    probe.setListener(nullptr);
    probe.setRecording(false);
    probe.setKeptRecords(Probe::DefaultKeptRecords);
}

void SteadyBaseline(benchmark::State& state) {
    checkBaselineMakesThePollsCalls(line());
    steady(state, [](Line& l) { baselinePoll(*l.page); });
}

void SteadyDirectCalls(benchmark::State& state) {
    FooterKeyBar bar(*line().footer);
    KeyBar* keys = &bar;
    benchmark::DoNotOptimize(keys);  // no devirtualising: each call goes through the table
    rt::RuntimeService& service = MGlobal::runtimeService();
    rt::VariableAccess& variables = MGlobal::variableAccess();
    steady(state, [&](Line&) { floorPoll(*keys, service, variables); });
}

void ChangingPoll(benchmark::State& state) {
    Line& l = line();
    bool faults = false;
    for (auto _ : state) {
        state.PauseTiming();
        faults = !faults;
        l.alarms(faults);
        state.ResumeTiming();
        l.page->Timer_Timer();
    }
}

void ChangingBaseline(benchmark::State& state) {
    Line& l = line();
    bool faults = false;
    for (auto _ : state) {
        state.PauseTiming();
        faults = !faults;
        l.alarms(faults);
        state.ResumeTiming();
        baselinePoll(*l.page);
    }
}

BENCHMARK(SteadyPoll);
BENCHMARK(SteadyPollRecording);
BENCHMARK(SteadyBaseline);
BENCHMARK(SteadyDirectCalls);
BENCHMARK(ChangingPoll);
BENCHMARK(ChangingBaseline);

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // The median of the repetitions where there are several, else the one run.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const std::string name = r.run_name.function_name;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (median || (r.run_type == Run::RT_Iteration && !times.count(name))) {
                times[name] = r.GetAdjustedRealTime();
                if (auto it = r.counters.find("allocations_per_poll"); it != r.counters.end())
                    allocations[name] = it->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
    std::map<std::string, double> allocations;
};

}  // namespace
}  // namespace cab

int main(int argc, char** argv) {
    // Repeated, so that the ratios compare medians rather than one noisy run each.
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=9";
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    bool given = false;
    for (char* a : args) given = given || std::string(a).starts_with("--benchmark_repetitions");
    if (!given) args.push_back(repetitions.data()), args.push_back(interleaving.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    cab::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.times;
    auto& a = reporter.allocations;
    if (t.count("SteadyPoll") && t.count("SteadyBaseline"))
        std::printf("steady poll / fair baseline: %.3f (goal: at most 1.10)\n",
                    t["SteadyPoll"] / t["SteadyBaseline"]);
    if (t.count("SteadyPoll") && t.count("SteadyDirectCalls"))
        std::printf("steady poll / as many direct virtual calls: %.2f (goal: at most 10)\n",
                    t["SteadyPoll"] / t["SteadyDirectCalls"]);
    if (t.count("ChangingPoll") && t.count("ChangingBaseline"))
        std::printf("changing poll / baseline: %.3f\n", t["ChangingPoll"] / t["ChangingBaseline"]);
    if (a.count("SteadyPoll")) std::printf("allocations per steady poll: %.1f (goal: 0)\n", a["SteadyPoll"]);
    if (a.count("SteadyPollRecording"))
        std::printf("allocations per steady poll, recording: %.1f (goal: at most 30)\n",
                    a["SteadyPollRecording"]);
    benchmark::Shutdown();
}
