// How soon the built application ends after SIGTERM in a discharge, which its quit hands back
// (the saved limit, the adapter cut's release, sleep): with the daemon answering, with the daemon
// stopped (what is handed back stays queued on its socket), and while another user floods the
// daemon's socket with each of the floods its tests hold it against. The goal: every quit
// within 2 s. The figures are printed beside the goal; a missed goal is reported, not failed
// (CI prints it). Runs as root (the daemon is installed as root, the flood is another user's).
//   bench-QuitUnderLoad [quits per phase, default 3]
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "HalvexCore/HelperProtocol/HelperClient.h"
#include "Platform/RootPrefix.h"
#include "Support/App/AppOnLaptop.h"
#include "Support/ConnectFlood.h"
#include "Support/SpawnedProcess.h"
#include "Support/StoppedProcess.h"

namespace {

using namespace halvex;
using test::AppOnLaptop;

/// A quit must end within this, whatever the daemon does and whoever floods its socket.
constexpr double goalSeconds = 2.0;

/// A phase of the benchmark: what holds the daemon up while the application quits.
struct Phase {
    std::string name;
    bool daemonStopped = false;
    std::optional<test::FloodSize> flood;
};

/// Quits the application in a discharge `quits` times under `phase`; prints the figures.
/// Whether every quit ended with status 0, handed everything back, and within the goal;
/// none when the set-up failed.
std::optional<bool> measure(AppOnLaptop& rig, const Phase& phase, int quits) {
    std::vector<double> seconds;
    bool allWell = true;
    for (int quit = 0; quit < quits; ++quit) {
        std::optional<test::SpawnedProcess> app;
        if (const auto started = rig.startInSession(test::dischargeSession, app); !started) {
            std::fprintf(stderr, "%s: %s\n", phase.name.c_str(), started.message());
            return std::nullopt;
        }
        std::optional<test::ConnectFlood> flood;
        if (phase.flood) {
            flood.emplace(RootPrefix::resolve(HelperClient::socketPath), 65534, *phase.flood);
            if (const auto flooding = flood->start(); !flooding) {
                std::fprintf(stderr, "%s: %s\n", phase.name.c_str(), flooding.message());
                return std::nullopt;
            }
        }
        std::optional<test::StoppedProcess> stopped;
        if (phase.daemonStopped) stopped.emplace(*rig.daemon());
        const auto began = std::chrono::steady_clock::now();
        const auto ended = AppOnLaptop::quitsWithStatusZero(*app);
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
        stopped.reset();
        if (!ended) {
            std::fprintf(stderr, "%s: %s\n", phase.name.c_str(), ended.message());
            allWell = false;
        }
        if (const auto back = rig.handedBack(); !back) {
            std::fprintf(stderr, "%s: not handed back: %s\n", phase.name.c_str(), back.message());
            allWell = false;
        }
    }
    std::sort(seconds.begin(), seconds.end());
    const bool met = allWell && seconds.back() <= goalSeconds;
    std::printf("%-34s quit: median %.3f s, longest %.3f s of %d | goal: within %.0f s%s\n",
                phase.name.c_str(), seconds[seconds.size() / 2], seconds.back(), quits, goalSeconds,
                met ? " (met)" : " (MISSED)");
    std::fflush(stdout);
    return met;
}

}  // namespace

int main(int argc, char** argv) {
    const int quits = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    if (::geteuid() != 0) {
        std::fprintf(
            stderr,
            "bench-QuitUnderLoad installs the daemon and floods it as another user: run it as root\n");
        return 1;
    }
    std::vector<Phase> phases{{"daemon answering", false, std::nullopt},
                              {"daemon stopped", true, std::nullopt}};
    for (const test::FloodSize& size : test::testedFloods)
        phases.push_back({"flood of " + std::to_string(size.processes) + " processes", false, size});
    std::printf("the application's quit in a discharge, SIGTERM to its exit, %d quits a phase\n", quits);
    bool allMet = true;
    for (const Phase& phase : phases) {
        // A laptop, a daemon and folders of its own for each phase, so that none inherits the
        // state another left.
        AppOnLaptop rig(HALVEX_BUNDLE_DIR);
        if (!rig.saveSessionSettings() || !rig.installDaemon()) {
            std::fprintf(stderr, "%s: the settings or the daemon could not be installed\n",
                         phase.name.c_str());
            return 1;
        }
        const auto met = measure(rig, phase, quits);
        if (!met) return 1;
        allMet = *met && allMet;
    }
    std::printf("%s\n", allMet ? "every goal met" : "a goal was MISSED (reported, not failed)");
    return 0;
}
