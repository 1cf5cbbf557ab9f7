// The battery history at its largest: a full week of samples a minute apart
// (about 10,000) and two years of daily health entries. Times the work of one
// 2 s tick (a record that is not due, and one that adds and trims), the
// whole-file write that runs every five minutes, the load at start, and the
// analytics queries. The aim: a tick well under a millisecond and a write of
// a few tens of milliseconds, so that the main thread never stalls.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "Halvex/History/HistoryStore.h"
#include "Platform/AtomicFile.h"
#include "Support/TempDirectory.h"

namespace halvex {
namespace {

Date utcDay(Date date) {
    return Date::fromUnix(std::floor(date.unixTime() / 86400) * 86400);
}

BatterySnapshot reading(int minute) {
    BatterySnapshot snapshot;
    snapshot.percentage = 20 + minute % 80;
    snapshot.isPluggedIn = (minute / 240) % 2 == 0;
    snapshot.isCharging = snapshot.isPluggedIn && minute % 3 == 0;
    snapshot.batteryPowerWatts = -8.25;
    snapshot.systemPowerWatts = 11.5;
    snapshot.temperatureCelsius = 31.0;
    snapshot.designCapacitymAh = 5000;
    snapshot.fullChargeCapacitymAh = 4700;
    snapshot.cycleCount = 200;
    snapshot.timestamp = Date{1};
    return snapshot;
}

/// A store on a temporary file holding a full week and two years of health entries.
struct FullStore {
    test::TempDirectory folder;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(Date{800000000.0});
    std::unique_ptr<HistoryStore> store;

    FullStore() {
        // Written directly: filling a store by recording would write the file
        // thousands of times.
        const Date now = clock->now();
        nlohmann::json samples = nlohmann::json::array();
        for (int minute = 7 * 24 * 60; minute > 0; --minute) {
            samples.push_back(HistorySample::from(reading(minute), now - minute * 60.0).toJSON());
        }
        nlohmann::json health = nlohmann::json::array();
        for (int day = 730; day > 0; --day) {
            health.push_back(HealthSample{utcDay(now - day * 86400.0), 4700, 5000, 200}.toJSON());
        }
        AtomicFile::write(folder.file("history.json"),
                          nlohmann::json{{"samples", samples}, {"health", health}}.dump());
        store = std::make_unique<HistoryStore>(folder.file("history.json"), clock, utcDay);
    }
};

void RecordNotDue(benchmark::State& state) {
    FullStore full;
    full.store->record(reading(0));
    for (auto _ : state) full.store->record(reading(0));
    state.counters["samples"] = static_cast<double>(full.store->samples().size());
}

void RecordAndTrim(benchmark::State& state) {
    FullStore full;
    int minute = 0;
    for (auto _ : state) {
        // A write every fifth minute keeps the store's own five-minute write out
        // of the timed part; the write is timed on its own below.
        if (minute % 5 == 0) {
            state.PauseTiming();
            full.store->save();
            state.ResumeTiming();
        }
        full.clock->advance(60);
        full.store->record(reading(++minute));
    }
    state.counters["samples"] = static_cast<double>(full.store->samples().size());
}

void SaveFullWeek(benchmark::State& state) {
    FullStore full;
    int minute = 0;
    for (auto _ : state) {
        state.PauseTiming();
        full.clock->advance(60);
        full.store->record(reading(++minute));  // something to write
        state.ResumeTiming();
        full.store->save();
    }
}

void LoadFullWeek(benchmark::State& state) {
    FullStore full;
    for (auto _ : state) {
        HistoryStore loaded(full.folder.file("history.json"), full.clock, utcDay);
        benchmark::DoNotOptimize(loaded.samples().size());
    }
}

void DischargeRateOverADay(benchmark::State& state) {
    FullStore full;
    for (auto _ : state) benchmark::DoNotOptimize(full.store->dischargeRatePerHour(86400));
}

BENCHMARK(RecordNotDue)->Unit(benchmark::kMicrosecond);
BENCHMARK(RecordAndTrim)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(SaveFullWeek)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LoadFullWeek)->Unit(benchmark::kMillisecond);
BENCHMARK(DischargeRateOverADay)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace halvex

BENCHMARK_MAIN();
