// A program the engine's process tests run as a child:
//
//   threads N            runs N threads that sleep until it is killed
//   band-available       prints "available" or "unavailable": whether this
//                        process could take others out of the background band
//   limit PID HOW        holds PID stopped under a pause limit and prints
//                        "ready" once it is; then, by HOW:
//                          segv   without its guardian, dies by SIGSEGV
//                          term   without its guardian, waits for SIGTERM
//                          wait   waits to be killed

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

bool waitUntilStopped(Pid pid) {
    for (int tries = 0; tries < 5000; ++tries) {
        const auto stat = ProcFsProcessTable::system().readStat(pid);
        if (stat && stat->state == 'T') return true;
        ::usleep(1000);
    }
    return false;
}

int limit(Pid pid, std::string_view how) {
    static CapEngine engine;
    engine.set({{"crash", {pid}, {LimitConfig::Mode::pause()}}});
    if (!waitUntilStopped(pid)) return 2;
    if (how == "segv" || how == "term") {
        // Without the guardian, only the signal handler can continue the process.
        const Pid guardian = CrashGuard::guardianPid();
        if (guardian <= 0 || ::kill(guardian, SIGKILL) != 0) return 3;
        ::waitpid(guardian, nullptr, 0);
    }
    std::printf("ready\n");
    std::fflush(stdout);
    if (how == "segv") ::raise(SIGSEGV);
    sleepForever();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "threads" && argc == 3 && number(argv[2]) > 0) return threads(number(argv[2]));
    if (mode == "band-available" && argc == 2) {
        std::printf("%s\n", BackgroundBand().available() ? "available" : "unavailable");
        return 0;
    }
    if (mode == "limit" && argc == 4 && number(argv[2]) > 1) return limit(number(argv[2]), argv[3]);
    std::fprintf(stderr, "usage: %s threads N | band-available | limit PID segv|term|wait\n", argv[0]);
    return 64;
}
