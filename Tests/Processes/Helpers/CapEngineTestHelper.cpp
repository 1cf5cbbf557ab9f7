// A program the engine's process tests run as a child:
//
//   threads N            runs N threads that sleep until it is killed
//   band-available       prints "available" or "unavailable": whether this
//                        process could take others out of the background band
//   limit KIND HOW       starts a child of its own in a session of its own
//                        (so outside this program's process group), holds
//                        it under a limit of KIND (pause: stopped; band: in
//                        the background band) and prints "ready PID" once it
//                        is; then, by HOW:
//                          segv   without its guardian, dies by SIGSEGV
//                          term   without its guardian, waits for SIGTERM
//                          wait   waits to be killed
//                        The child is this program's own, so that a limiter
//                        running as root may hold it.
//   hold PID             holds PID (a process of the caller's) stopped under a
//                        pause limit, prints "ready" once it is, and waits to
//                        be killed
//   crash PID STARTED    slots PID with the start time STARTED (µs since 1970)
//                        as the engine would, and, without its guardian, dies
//                        by SIGSEGV: only the signal handler acts on the slot.
//   read-as-nobody PID STARTED
//                        becomes user and group 65534 (run as root, so that
//                        PID, a process of the caller's, is another user's),
//                        takes a process handle on PID as the engine would and
//                        prints "counters NANOS probe ERRNO" (its CPU time and
//                        what a signal 0 through the handle got), or "none"
//                        when no handle could be taken.

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>
#include <thread>
#include <vector>

#include "Halvex/Processes/CapEngine.h"
#include "Halvex/Processes/CrashGuard.h"
#include "Platform/ParseNumber.h"
#include "Platform/Process/BackgroundBand.h"
#include "Platform/Process/ProcFsProcessTable.h"
#include "Platform/Process/ProcessControl.h"

namespace {

using namespace halvex;

int number(const char* text) {
    return parseNumber<int>(text).value_or(-1);
}

[[noreturn]] void sleepForever() {
    for (;;) ::pause();
}

int threads(int count) {
    std::vector<std::thread> sleepers;
    for (int i = 1; i < count; ++i) sleepers.emplace_back(sleepForever);
    sleepForever();
}

bool waitUntilHeld(Pid pid, bool band) {
    for (int tries = 0; tries < 5000; ++tries) {
        if (band) {
            const auto threads = BackgroundBand().threadPriorities(pid);
            if (!threads.empty() && threads.front().nice == BackgroundBand::bandNice) return true;
        } else {
            const auto stat = ProcFsProcessTable::system().readStat(pid);
            if (stat && stat->state == 'T') return true;
        }
        ::usleep(1000);
    }
    return false;
}

int limit(std::string_view kind, std::string_view how) {
    // Forked while this program has one thread: the child may run anything.
    const pid_t pid = ::fork();
    if (pid < 0) return 4;
    if (pid == 0) {
        ::setsid();
        sleepForever();
    }
    const bool band = kind == "band";
    static CapEngine engine;
    engine.set({{"crash", {pid}, {band ? LimitConfig::Mode::priority() : LimitConfig::Mode::pause()}}});
    if (!waitUntilHeld(pid, band)) return 2;
    if (how == "segv" || how == "term") {
        // Without the guardian, only the signal handler can continue the process.
        const Pid guardian = CrashGuard::guardianPid();
        if (guardian <= 0 || ::kill(guardian, SIGKILL) != 0) return 3;
        ::waitpid(guardian, nullptr, 0);
    }
    std::printf("ready %d\n", int(pid));
    std::fflush(stdout);
    if (how == "segv") ::raise(SIGSEGV);
    sleepForever();
}

int hold(Pid pid) {
    static CapEngine engine;
    engine.set({{"held", {pid}, {LimitConfig::Mode::pause()}}});
    if (!waitUntilHeld(pid, false)) return 2;
    std::printf("ready\n");
    std::fflush(stdout);
    sleepForever();
}

int crash(Pid pid, std::uint64_t started) {
    CrashGuardSlots& slots = CrashGuard::install();
    const CrashGuardSlots::Stopped slotted[] = {{pid, started}};
    slots.fill(slotted, {});
    const Pid guardian = CrashGuard::guardianPid();
    if (guardian <= 0 || ::kill(guardian, SIGKILL) != 0) return 3;
    ::waitpid(guardian, nullptr, 0);
    ::raise(SIGSEGV);
    return 5;
}

int readAsNobody(Pid pid, std::uint64_t started) {
    constexpr uid_t nobody = 65534;
    if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
        ::setresuid(nobody, nobody, nobody) != 0) {
        return 6;
    }
    // The process layer is first used here, so it knows itself as the new user.
    const auto handle = ProcessControl::system().attach(pid, started);
    if (!handle) {
        std::printf("none\n");
        return 0;
    }
    const auto counters = handle->counters();
    const int probe = handle->signal(0);
    std::printf("counters %llu probe %d\n",
                counters ? static_cast<unsigned long long>(counters->cpuTime) : 0ULL, probe);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "threads" && argc == 3 && number(argv[2]) > 0) return threads(number(argv[2]));
    if (mode == "band-available" && argc == 2) {
        std::printf("%s\n", BackgroundBand().available() ? "available" : "unavailable");
        return 0;
    }
    if (mode == "limit" && argc == 4) return limit(argv[2], argv[3]);
    if (mode == "hold" && argc == 3 && parseNumber<Pid>(argv[2])) return hold(*parseNumber<Pid>(argv[2]));
    if (mode == "crash" && argc == 4) {
        const auto pid = parseNumber<Pid>(argv[2]);
        const auto started = parseNumber<std::uint64_t>(argv[3]);
        if (pid && started) return crash(*pid, *started);
    }
    if (mode == "read-as-nobody" && argc == 4) {
        const auto pid = parseNumber<Pid>(argv[2]);
        const auto started = parseNumber<std::uint64_t>(argv[3]);
        if (pid && started) return readAsNobody(*pid, *started);
    }
    std::fprintf(stderr,
                 "usage: %s threads N | band-available | limit pause|band segv|term|wait | hold PID | crash "
                 "PID STARTED | read-as-nobody PID STARTED\n",
                 argv[0]);
    return 64;
}
