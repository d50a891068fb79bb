// Showing the page with the demo line's INI file: when the parsed file is cached, and when the file
// has changed since the last show (so it is read and parsed again).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "control/cabinet.h"
#include "packaging/page_factory.h"
#include "platform/controls/register_controls.h"
#include "platform/errorlog/error_log.h"
#include "platform/framework/standard_controls.h"
#include "platform/os/message_box.h"
#include "platform/runtime/simulated_runtime.h"
#include "platform/runtime/variables_file.h"

namespace cab {
namespace {

namespace fs = std::filesystem;

struct Demo {
    fs::path folder = fs::temp_directory_path() / ("cabinet-show-bench-" + std::to_string(::getpid()));
    rt::SimulatedRuntime runtime;
    Ref<Cabinet> page;
    fs::path ini;
    std::string iniText;

    Demo() {
        const fs::path demo = fs::path(CABINET_SOURCE_DIR) / "examples" / "demo-line";
        fs::remove_all(folder);
        fs::copy(demo, folder, fs::copy_options::recursive);
        fw::registerStandardControls();
        ctl::registerControls();
        errlog::registerErrorLog();
        runtime.registerClasses();
        runtime.setProjectFolder(folder);
        for (const auto& v : rt::readVariablesFile(demo / rt::VariablesFileName).variables)
            runtime.define(v.name, v.value);
        os::setMessageBoxHandler([](const std::string&) {});
        if (packaging::createPage(page).failed()) std::abort();
        // The page is named after the file its code was loaded from: give it the demo's files.
        const std::string name = page->OcxName;
        fs::create_directories(folder / name);
        fs::copy_file(folder / "Orm_Cabinet" / "Orm_Cabinet.bmp", folder / name / (name + ".bmp"),
                      fs::copy_options::overwrite_existing);
        ini = folder / name / (name + ".ini");
        fs::copy_file(folder / "Orm_Cabinet" / "Orm_Cabinet.ini", ini, fs::copy_options::overwrite_existing);
        std::ostringstream text;
        text << std::ifstream(ini).rdbuf();
        iniText = text.str();
    }
    ~Demo() { fs::remove_all(folder); }

    // A new size and a new stamp, as an engineer's edit gives.
    void edit(int n) {
        std::ofstream(ini, std::ios::trunc) << iniText << "; edit " << n << "\n";
        fs::last_write_time(ini, fs::file_time_type::clock::now() + std::chrono::seconds(n));
    }
};

Demo& demo() {
    static Demo d;
    return d;
}

void ShowCached(benchmark::State& state) {
    Demo& d = demo();
    (void)d.page->show();
    for (auto _ : state) (void)d.page->show();
}

void ShowAfterChange(benchmark::State& state) {
    Demo& d = demo();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        d.edit(++n);
        state.ResumeTiming();
        (void)d.page->show();
    }
}

BENCHMARK(ShowCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(ShowAfterChange)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cab

BENCHMARK_MAIN();
