// The energy monitor's own CPU cost: it samples at its real 2 s period for 60 s
// of wall time (or the seconds given as the first argument) with 300 idle
// processes of its own on the machine, and prints the CPU time this process
// used meanwhile, as a share of one core.

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Halvex/Energy/EnergyMonitor.h"
#include "Platform/Clock.h"
#include "Platform/Dispatch/DrainedMainQueue.h"
#include "Platform/Process/ProcessTable.h"
#include "Platform/Process/RunningApplications.h"
#include "Platform/UserDefaults.h"
#include "Support/SpawnedProcess.h"
#include "Support/TempDirectory.h"

namespace {

double processCpuSeconds() {
    timespec time{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace halvex;
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    constexpr int idleProcesses = 300;
    if (!(seconds > 0)) {
        std::fprintf(stderr, "usage: %s [seconds]\n", argv[0]);
        return 2;
    }

    std::vector<test::SpawnedProcess> idle;
    idle.reserve(idleProcesses);
    for (int i = 0; i < idleProcesses; ++i) idle.push_back(test::SpawnedProcess::idle());

    test::TempDirectory folder;
    UserDefaults defaults(folder.path());
    auto clock = SystemClock::shared();
    auto main = std::make_shared<DrainedMainQueue>(clock);
    int samples = 0;
    std::size_t processes = 0;
    EnergyMonitor monitor(ProcessTable::system(), RunningApplications::system(), defaults, clock, main);
    const auto counter = monitor.lastUpdate().subscribe([&](const auto&) {
        ++samples;
        processes = monitor.latest().size();
    });

    const double cpuBefore = processCpuSeconds();
    const double wallBefore = clock->uptime();
    monitor.start();
    main->asyncAfter(seconds, [&main] { main->stop(); });
    main->run();
    monitor.stop();
    const double cpu = processCpuSeconds() - cpuBefore;
    const double wall = clock->uptime() - wallBefore;

    std::printf(
        "energy monitor: %.3f s CPU over %.1f s wall = %.3f %% of one core "
        "(%d samples, %zu processes per sample, %d idle processes spawned; goal under 1 %%)\n",
        cpu, wall, cpu / wall * 100.0, samples, processes, idleProcesses);
    return 0;
}
