// How closely the duty-cycle engine holds a busy process to a CPU cap, and what
// that costs, beside the system's own `cpulimit -l N` on the same machine in
// the same run. For each N it prints the measured share of one core (from the
// kernel's accounting over the measuring window), its error against N in
// points, the limiter's own CPU use, and how often a second the limiter went
// to sleep and woke again, which is most of that cost. The aim: an error
// within 2 points at every N, for less limiter CPU than cpulimit.
//
//   bench-CapEngineBenchmark [warm-up seconds] [measuring seconds]

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Halvex/Processes/CapEngine.h"
#include "Halvex/Processes/CrashGuard.h"
#include "Platform/Process/ProcFsProcessTable.h"
#include "Support/SpawnedProcess.h"

namespace halvex {
namespace {

using test::SpawnedProcess;

struct Window {
    double warmUp = 2.0;
    double measure = 5.0;
};

/// Shares of one core over the measuring window.
struct Result {
    double share = 0;
    double limiter = 0;
    double wakeups = 0;  ///< per second
};

/// CPU-seconds `pid` has used, from its CPU clock: nanoseconds, where the
/// `stat` record's ticks would blur a limiter's half a percent over a few seconds.
double accountedCpu(Pid pid) {
    clockid_t clock{};
    timespec time{};
    if (::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &time) != 0) return 0.0;
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

/// How often `pid`'s threads have gone to sleep of their own accord.
double voluntarySwitches(Pid pid) {
    double total = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(
             tasks, std::filesystem::directory_options::skip_permission_denied)) {
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::atof(line.c_str() + 24);
        }
    }
    return total;
}

double seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void sleepFor(double duration) {
    std::this_thread::sleep_for(std::chrono::duration<double>(duration));
}

SpawnedProcess busyChild() {
    return SpawnedProcess("sha256sum", {"sha256sum", "/dev/zero"});
}

/// Measures `child` and the limiter's processes after the warm-up.
template <typename LimiterCpu>
Result measure(Pid child, Pid limiter, const Window& window, LimiterCpu limiterCpu) {
    sleepFor(window.warmUp);
    const double childBefore = accountedCpu(child);
    const double limiterBefore = limiterCpu();
    const double switchesBefore = voluntarySwitches(limiter);
    const double start = seconds();
    sleepFor(window.measure);
    const double elapsed = seconds() - start;
    // This thread's own wake-up at the end of the window is not the limiter's.
    const double switches = voluntarySwitches(limiter) - switchesBefore - (limiter == ::getpid() ? 1 : 0);
    return {(accountedCpu(child) - childBefore) / elapsed, (limiterCpu() - limiterBefore) / elapsed,
            switches / elapsed};
}

/// cpulimit on the child alone, or with `-m` also on every process it starts,
/// which, like the engine's groups, means looking at every process on the machine.
Result underCpulimit(int percent, bool children, const Window& window) {
    SpawnedProcess child = busyChild();
    std::vector<std::string> arguments = {
        "cpulimit", "-q", "-p", std::to_string(child.pid()), "-l", std::to_string(percent)};
    if (children) arguments.push_back("-m");
    SpawnedProcess limiter("cpulimit", arguments);
    return measure(child.pid(), limiter.pid(), window, [&] { return accountedCpu(limiter.pid()); });
}

Result underEngine(CapEngine& engine, int percent, const Window& window) {
    SpawnedProcess child = busyChild();
    engine.set({{"bench", {child.pid()}, {LimitConfig::Mode::cpu(percent / 100.0)}}});
    // This process does nothing else meanwhile: its CPU is the engine's, plus the guardian's.
    const Result result = measure(child.pid(), ::getpid(), window, [] {
        return accountedCpu(::getpid()) + accountedCpu(CrashGuard::guardianPid());
    });
    engine.set({});
    return result;
}

void print(int percent, const char* limiter, const Result& result) {
    std::printf("%5d %%  %-11s  %8.2f  %+8.2f  %10.3f  %10.1f\n", percent, limiter, result.share * 100,
                result.share * 100 - percent, result.limiter * 100, result.wakeups);
}

}  // namespace
}  // namespace halvex

int main(int argc, char** argv) {
    using namespace halvex;
    Window window;
    if (argc > 1) window.warmUp = std::atof(argv[1]);
    if (argc > 2) window.measure = std::atof(argv[2]);
    if (!(window.warmUp >= 0) || !(window.measure > 0)) {
        std::fprintf(stderr, "usage: %s [warm-up seconds] [measuring seconds]\n", argv[0]);
        return 64;
    }
    std::printf("busy child: sha256sum /dev/zero; warm-up %.1f s, measured over %.1f s; %d cores\n",
                window.warmUp, window.measure, ProcFsProcessTable::system().coreCount());
    std::printf("%7s  %-11s  %8s  %8s  %10s  %10s\n", "cap", "limiter", "share %", "error", "limiter %",
                "wakeups/s");
    CapEngine engine;
    for (const int percent : {10, 25, 50}) {
        print(percent, "cpulimit", underCpulimit(percent, false, window));
        print(percent, "cpulimit -m", underCpulimit(percent, true, window));
        print(percent, "engine", underEngine(engine, percent, window));
    }
    return 0;
}
