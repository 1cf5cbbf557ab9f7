// One full energy read of every process on this machine (counters, tree and
// rates), timed beside `ps -e -o pid,ppid,uid,time,rss,comm` producing the same
// facts in the same run; prints the ratio of the two.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "Halvex/Energy/EnergySampler.h"
#include "Platform/Clock.h"
#include "Platform/Process/ProcessTable.h"
#include "Platform/Subprocess.h"
#include "Support/SpawnedProcess.h"

namespace halvex {
namespace {

void EnergyCollect(benchmark::State& state) {
    // A manual clock two seconds on at every read, so that each read yields rates.
    auto clock = std::make_shared<ManualClock>();
    EnergySampler sampler(ProcessTable::system(), clock);
    sampler.collect();
    std::size_t rates = 0;
    for (auto _ : state) {
        clock->advance(2);
        const auto sample = sampler.collect();
        rates = sample ? sample->size() : 0;
        benchmark::DoNotOptimize(sample);
    }
    state.counters["processes"] = double(rates);
}

void PsCommand(benchmark::State& state) {
    const std::string ps = test::SpawnedProcess::findProgram("ps");
    Subprocess::Options options;
    options.captureOutput = true;
    std::size_t lines = 0;
    for (auto _ : state) {
        const auto result = Subprocess::run(ps, {"-e", "-o", "pid,ppid,uid,time,rss,comm"}, options);
        if (!result.succeeded()) {
            state.SkipWithError("ps could not be run");
            return;
        }
        lines = std::size_t(std::count(result.output.begin(), result.output.end(), '\n'));
    }
    state.counters["processes"] = double(lines > 0 ? lines - 1 : 0);  // without the header
}

BENCHMARK(EnergyCollect)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PsCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The console report, keeping each benchmark's real time per iteration.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override {
        for (const Run& run : reports) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(reports);
    }
    std::map<std::string, double> times;
};

}  // namespace
}  // namespace halvex

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    halvex::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto collect = reporter.times.find("EnergyCollect/real_time");
    const auto ps = reporter.times.find("PsCommand/real_time");
    if (collect != reporter.times.end() && ps != reporter.times.end() && ps->second > 0) {
        std::printf("collect() / ps: %.3f x (goal: 0.2 x or less)\n", collect->second / ps->second);
    }
    return 0;
}
