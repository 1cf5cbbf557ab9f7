// How soon the real daemon answers root and the console user while another user floods its
// socket (churning connects, holding connections, sending half-lines, with busy loops beside):
// without a flood and under each of the floods the daemon's tests hold it against. Beside every
// probe, an exchange with a bare server that nobody floods shows what the machine itself made
// an answer cost at that moment. The goal: every answer within a second under a flood. The
// figures are printed beside the goal; a missed goal is reported, not failed (CI prints it).
// Runs as root (the flood and the console user are other users).
//   bench-FloodAnswers [probes per user and flood, default 20]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "DaemonProgram.h"
#include "HalvexCore/HelperProtocol/HelperClient.h"
#include "HalvexHelper/HelperServer.h"
#include "Machine/SystemServices.h"
#include "Platform/RootPrefix.h"
#include "Platform/Socket/UnixSocket.h"
#include "Support/ConnectFlood.h"
#include "Support/FakeDaemon.h"
#include "Support/SimulatedLaptop.h"
#include "Support/SpawnedProcess.h"
#include "Support/ThreadAsUser.h"

namespace {

using namespace halvex;

/// Root's and the console user's answers under a flood must come within this.
constexpr double goalSeconds = 1.0;
constexpr uid_t consoleUser = 65533;
constexpr uid_t floodingUser = 65534;

/// Seconds that `work` took.
double secondsOf(const std::function<void()>& work) {
    const auto began = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

/// What one user's probes met.
struct Answers {
    std::vector<double> seconds;
    int unanswered = 0;

    double median() {
        if (seconds.empty()) return 0;
        std::sort(seconds.begin(), seconds.end());
        return seconds[seconds.size() / 2];
    }
    double longest() const { return seconds.empty() ? 0 : *std::max_element(seconds.begin(), seconds.end()); }
};

/// Probes as root and as the console user, `probes` times each, with an exchange with the bare
/// server at `besidePath` after each; prints the figures under `name`. Whether the goal was met.
bool measure(const std::string& name, int probes, const std::string& besidePath) {
    Answers root;
    Answers console;
    Answers beside;
    for (int probe = 0; probe < probes; ++probe) {
        for (const uid_t user : {uid_t{0}, consoleUser}) {
            Answers& answers = user == 0 ? root : console;
            bool answered = false;
            answers.seconds.push_back(secondsOf([&] {
                test::onThreadAsUser(user, [&] { answered = HelperClient().probe(60).isConnected(); });
            }));
            if (!answered) ++answers.unanswered;
            beside.seconds.push_back(secondsOf([&] {
                test::onThreadAsUser(0, [&] {
                    UnixSocket socket = UnixSocket::connectTo(besidePath);
                    socket.setTimeouts(60);
                    socket.sendAll(std::string("{}\n"));
                    socket.receiveLine(HelperClient::maxReplyBytes);
                });
            }));
        }
    }
    const bool met = root.unanswered == 0 && console.unanswered == 0 && root.longest() <= goalSeconds &&
                     console.longest() <= goalSeconds;
    std::printf(
        "%-22s root: median %.3f s, longest %.3f s | console user: median %.3f s, longest %.3f s | "
        "unanswered %d | a bare server beside: longest %.3f s | goal: every answer within %.0f s%s\n",
        name.c_str(), root.median(), root.longest(), console.median(), console.longest(),
        root.unanswered + console.unanswered, beside.longest(), goalSeconds,
        name == "no flood" ? "" : (met ? " (met)" : " (MISSED)"));
    std::fflush(stdout);
    return met;
}

}  // namespace

int main(int argc, char** argv) {
    const int probes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    if (::geteuid() != 0) {
        std::fprintf(stderr,
                     "bench-FloodAnswers runs the daemon and other users' processes: run it as root\n");
        return 1;
    }
    std::printf("root's and the console user's answers from the daemon, %d probes each\n", probes);
    bool allMet = true;
    std::vector<std::pair<std::string, test::FloodSize>> floods{{"no flood", {0}}};
    for (const test::FloodSize& size : test::testedFloods)
        floods.emplace_back("flood of " + std::to_string(size.processes) + " processes", size);
    for (const auto& [name, size] : floods) {
        test::SimulatedLaptop laptop;
        laptop.machine().system().setConsoleUser(ConsoleSession{consoleUser, consoleUser});
        test::SpawnedProcess daemon = test::startDaemon(laptop);
        if (!test::waitUntilServing()) {
            std::fprintf(stderr, "%s: the daemon never served\n", name.c_str());
            return 1;
        }
        const std::string besidePath = RootPrefix::resolve("/var/run/beside.sock");
        const test::FakeDaemon beside(besidePath, test::FakeDaemon::replying("{}"));
        if (size.processes == 0) {
            measure(name, probes, besidePath);
            continue;
        }
        test::ConnectFlood flood(HelperServer::socketPath(), floodingUser, size);
        if (const auto started = flood.start(); !started) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), started.message());
            return 1;
        }
        allMet = measure(name, probes, besidePath) && allMet;
    }
    std::printf("%s\n", allMet ? "every goal met" : "a goal was MISSED (reported, not failed)");
    return 0;
}
