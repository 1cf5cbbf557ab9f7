// The root daemon: blocks the signals it watches before any thread starts, wires the
// daemon to the system, serves until a shutdown and exits.
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <memory>

#include "HalvexCore/SMC/SMCConnection.h"
#include "HalvexHelper/BatteryAdapterSensor.h"
#include "HalvexHelper/HelperDaemon.h"
#include "HalvexHelper/HelperStartupError.h"
#include "HalvexHelper/SMCAccess.h"
#include "HalvexHelper/SystemConsoleUser.h"
#include "HalvexHelper/SystemNativeLimit.h"
#include "HalvexHelper/SystemPmset.h"
#include "Platform/Dispatch/DrainedMainQueue.h"
#include "Platform/Dispatch/SignalMask.h"

using namespace halvex;

namespace {

/// Ends the process without running static destructors under threads that still run;
/// every log line is already written (the log is appended line by line, unbuffered).
[[noreturn]] void finish(int status) {
    std::fflush(nullptr);
    ::_exit(status);
}

}  // namespace

int main() {
    // Read through signal sources; blocked first, so that every thread inherits the mask.
    SignalMask::block({SIGTERM, SIGINT});
    // Opened again later when the laptop cannot be reached now.
    const auto smc = std::make_shared<SMCAccess>(SMCConnection::open(), [] { return SMCConnection::open(); });
    if (::geteuid() != 0) {
        std::fputs("halvex-helper must run as root\n", stderr);
        finish(1);
    }
    std::signal(SIGPIPE, SIG_IGN);
    // As many descriptors as the system lets it have: each connection takes one, and the
    // shares of its users are cut from what it may open.
    if (rlimit limit{}; ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }

    DrainedMainQueue mainQueue;
    HelperPlatform platform{std::make_shared<SystemNativeLimit>(), std::make_shared<SystemPmset>(),
                            std::make_shared<SystemConsoleUser>(),
                            std::make_shared<BatteryAdapterSensor>(smc)};
    HelperDaemon::Options options;
    options.watchSignals = true;
    options.exit = [&mainQueue] { mainQueue.stop(); };
    auto daemon = std::make_unique<HelperDaemon>(SystemClock::shared(), SystemSleeper::shared(), smc,
                                                 std::move(platform), std::move(options));
    try {
        daemon->start();
    } catch (const HelperStartupError& error) {
        finish(error.exitStatus());
    }
    mainQueue.run();
    finish(0);
}
