// One status poll against the simulated runtime and footer: in a steady state (no colour changes)
// and with every colour changing, beside a baseline that makes the same platform calls directly,
// without guards. Prints the ratios and the heap allocations of one steady poll.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/allocation_counter.h"
#include "control/cabinet.h"
#include "control/child_members.h"
#include "packaging/page_factory.h"
#include "platform/automation/variant.h"
#include "platform/controls/footer.h"
#include "platform/controls/register_controls.h"
#include "platform/errorlog/error_log.h"
#include "platform/framework/standard_controls.h"
#include "platform/os/class_registry.h"
#include "platform/runtime/simulated_runtime.h"
#include "services/runtime_access.h"

namespace cab {
namespace {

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

// The same calls the poll makes, straight to the objects, without guards or child lookups.
void baselinePoll(Line& l) {
    Dispatch* footer = l.footer;
    rt::RuntimeService& service = MGlobal::runtimeService();
    rt::VariableAccess& variables = MGlobal::variableAccess();
    std::int32_t first = 0, second = 0, sum1 = 0, sum2 = 0;
    VariantBool valid = 0;
    Variant result;
    auto get = [&](DispId id, std::int16_t& key) {
        Variant args[1] = {Variant::refI2(&key)};
        (void)footer->invoke(id, InvokeKind::PropertyGet, args, &result, nullptr);
    };
    auto put = [&](DispId id, std::int16_t key, Variant value) {
        Variant args[2] = {std::move(value), Variant::ui1(static_cast<std::uint8_t>(key))};
        (void)footer->invoke(id, InvokeKind::PropertyPut, args, nullptr, nullptr);
    };
    for (std::int16_t k = 4; k <= 9; ++k) {
        if (k == 6) continue;
        get(page::fusszeile::TasteAktiv, k);
        (void)service.QueryState(static_cast<std::int16_t>(1100 + k), 0, &first, &second, &valid);
        sum1 += first, sum2 += second;
        get(page::fusszeile::TasteFarbeAktuell, k);
    }
    for (std::int16_t g : {1102, 1106})
        (void)service.QueryState(g, 0, &first, &second, &valid), sum1 += first;
    Variant bits;
    (void)variables.GetValue("Ch-1.int_linie<.li_a_bits>", &bits);
    (void)service.QueryState(0, 2, &first, &second, &valid);
    (void)service.QueryState(0, 1, &first, &second, &valid);
    std::int16_t key = 10;
    get(page::fusszeile::TasteFarbeAktuell, key);
    (void)service.QueryState(0, 0, &first, &second, &valid);
    put(page::fusszeile::TasteEnabled, 3, Variant::boolean(true));
    (void)service.QueryState(1106, 0, &first, &second, &valid);
    key = 6;
    get(page::fusszeile::TasteFarbeAktuell, key);
    put(page::fusszeile::TasteEnabled, 6, Variant::boolean(true));
    (void)service.QueryState(0, 0, &first, &second, &valid);
    put(page::fusszeile::TasteEnabled, 3, Variant::boolean(true));
    benchmark::DoNotOptimize(sum1 + sum2);
}

void SteadyPoll(benchmark::State& state) {
    Line& l = line();
    l.alarms(false);
    l.page->Timer_Timer();
    std::size_t allocs = 0, runs = 0;
    for (auto _ : state) {
        const std::size_t before = bench::allocations.load(std::memory_order_relaxed);
        l.page->Timer_Timer();
        allocs += bench::allocations.load(std::memory_order_relaxed) - before;
        ++runs;
    }
    state.counters["allocations_per_poll"] = static_cast<double>(allocs) / static_cast<double>(runs);
}

void SteadyBaseline(benchmark::State& state) {
    Line& l = line();
    l.alarms(false);
    l.page->Timer_Timer();
    for (auto _ : state) baselinePoll(l);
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
        baselinePoll(l);
        for (int k : {4, 5, 7, 8, 9, 10, 6}) {
            Variant args[2] = {Variant::i4(faults ? 0x0000FF : 0x00FFFF),
                               Variant::ui1(static_cast<std::uint8_t>(k))};
            (void)l.footer->invoke(page::fusszeile::TasteFarbe, InvokeKind::PropertyPut, args, nullptr,
                                   nullptr);
        }
    }
}

BENCHMARK(SteadyPoll);
BENCHMARK(SteadyBaseline);
BENCHMARK(ChangingPoll);
BENCHMARK(ChangingBaseline);

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // The median of the repetitions where there are several, else the one run.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const std::string name = r.run_name.function_name;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                times[name] = r.GetAdjustedRealTime();
            else if (r.run_type == Run::RT_Iteration && !times.count(name))
                times[name] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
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
    if (t.count("SteadyPoll") && t.count("SteadyBaseline"))
        std::printf("steady poll / baseline: %.3f (goal: at most 1.25)\n",
                    t["SteadyPoll"] / t["SteadyBaseline"]);
    if (t.count("ChangingPoll") && t.count("ChangingBaseline"))
        std::printf("changing poll / baseline: %.3f\n", t["ChangingPoll"] / t["ChangingBaseline"]);
    benchmark::Shutdown();
}
