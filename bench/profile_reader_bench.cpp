#include <benchmark/benchmark.h>
#include <ini.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/os/profile_parser.h"
#include "platform/os/profile_reader.h"

namespace {

using namespace cab::os;

constexpr int kSections = 100;
constexpr int kLinesPerSection = 100;  // the header and 99 keys: 10,000 lines in all

// An INI of 10,000 lines in a temporary file, the kind of mix a station writes: blanks, quotes,
// comments, CRLF.
class LargeProfile {
  public:
    LargeProfile()
        : path_((std::filesystem::temp_directory_path() /
                 ("profile_reader_bench-" + std::to_string(::getpid()) + ".ini"))
                    .string()) {
        std::ostringstream text;
        for (int s = 0; s < kSections; ++s) {
            text << "[Section" << s << "]\r\n";
            for (int k = 1; k < kLinesPerSection; ++k) {
                if (k % 10 == 0)
                    text << "; note " << k << "\r\n";
                else if (k % 3 == 0)
                    text << "Key" << k << " = \"quoted value " << s * k << "\"\r\n";
                else
                    text << "  Key" << k << "=" << s * k << " ; units\r\n";
            }
        }
        bytes_ = text.str();
        std::ofstream(path_, std::ios::binary) << bytes_;
    }
    ~LargeProfile() { std::filesystem::remove(path_); }

    [[nodiscard]] const std::string& path() const { return path_; }
    [[nodiscard]] const std::string& bytes() const { return bytes_; }

  private:
    std::string path_;
    std::string bytes_;
};

const LargeProfile& largeProfile() {
    static const LargeProfile profile;
    return profile;
}

// A read the page makes again and again: the file was parsed before, so only the stamp is checked.
void cachedRead(benchmark::State& state) {
    const std::string& path = largeProfile().path();
    (void)getPrivateProfileString("Section99", "Key98", "", 255, path);
    const auto parsesBefore = profileParseCount();
    for (auto _ : state) {
        auto result = getPrivateProfileString("Section99", "Key98", "", 255, path);
        benchmark::DoNotOptimize(result);
    }
    if (profileParseCount() != parsesBefore) state.SkipWithError("the cached read parsed the file");
}
BENCHMARK(cachedRead);

// What every read would cost without the cache: converting and indexing the whole file.
void fullParse(benchmark::State& state) {
    const std::string& bytes = largeProfile().bytes();
    for (auto _ : state) {
        auto profile = parseProfile(bytes, "UTF-8");
        benchmark::DoNotOptimize(profile);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(fullParse);

// The first read of the file: stat, read from disk, parse.
void coldRead(benchmark::State& state) {
    const std::string& path = largeProfile().path();
    for (auto _ : state) {
        clearProfileCache();
        auto result = getPrivateProfileString("Section99", "Key98", "", 255, path);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(coldRead);

// The same first read by libinih's ini_parse, whose handler only counts the entries: what a plain
// C parser costs for the file, for the ratio printed at the end.
void inihParse(benchmark::State& state) {
    const std::string& path = largeProfile().path();
    const auto count = [](void* user, const char*, const char*, const char*) {
        ++*static_cast<int*>(user);
        return 1;
    };
    for (auto _ : state) {
        int entries = 0;
        if (ini_parse(path.c_str(), count, &entries) != 0) state.SkipWithError("ini_parse failed");
        benchmark::DoNotOptimize(entries);
    }
}
BENCHMARK(inihParse);

// libinih on the bytes in memory, beside fullParse.
void inihParseString(benchmark::State& state) {
    const std::string& bytes = largeProfile().bytes();
    const auto count = [](void* user, const char*, const char*, const char*) {
        ++*static_cast<int*>(user);
        return 1;
    };
    for (auto _ : state) {
        int entries = 0;
        if (ini_parse_string(bytes.c_str(), count, &entries) != 0)
            state.SkipWithError("ini_parse_string failed");
        benchmark::DoNotOptimize(entries);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(inihParseString);

// Prints as the console does and keeps each benchmark's real time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // Colour only on a terminal, as the library's own console output does by default.
    RatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
            auto& [seconds, iterations] = totals_[run.run_name.function_name];
            seconds += run.real_accumulated_time;
            iterations += static_cast<double>(run.iterations);
        }
    }

    [[nodiscard]] double secondsPerIteration(const std::string& name) const {
        const auto found = totals_.find(name);
        return found == totals_.end() ? 0.0 : found->second.first / found->second.second;
    }

  private:
    std::map<std::string, std::pair<double, double>> totals_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    (void)largeProfile();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double cached = reporter.secondsPerIteration("cachedRead");
    const double parse = reporter.secondsPerIteration("fullParse");
    if (cached > 0 && parse > 0)
        std::printf("cached read %.3f us, full parse %.1f us, cached/parse = %.5f (goal below 0.01)\n",
                    cached * 1e6, parse * 1e6, cached / parse);
    const double cold = reporter.secondsPerIteration("coldRead");
    const double inih = reporter.secondsPerIteration("inihParse");
    const double inihString = reporter.secondsPerIteration("inihParseString");
    if (parse > 0 && inihString > 0)
        std::printf(
            "full parse %.1f us, ini_parse_string %.1f us, parse/ini_parse_string = %.2f (goal at most 1)\n",
            parse * 1e6, inihString * 1e6, parse / inihString);
    if (cold > 0 && inih > 0)
        std::printf("first read %.1f us, ini_parse %.1f us, first read/ini_parse = %.2f (goal at most 1)\n",
                    cold * 1e6, inih * 1e6, cold / inih);
    benchmark::Shutdown();
    return 0;
}
