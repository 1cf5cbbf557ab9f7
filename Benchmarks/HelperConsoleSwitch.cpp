// The console user changes while the one before holds all the connections they can get:
// eight threads of theirs keep half lines open at the daemon, connecting again as soon as
// one is closed. Prints, for each switch, how long the new console user waits for its first
// answer after the switch and the slowest of its next answers; the goal is a first answer
// within 1 s every time (exit status 1 otherwise).
//   bench-HelperConsoleSwitch [switches, default 10]
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "HalvexCore/HelperProtocol/HelperClient.h"
#include "HalvexHelper/HelperDaemon.h"
#include "HalvexHelper/HelperServer.h"
#include "Platform/RootPrefix.h"
#include "Platform/Socket/UnixSocket.h"
#include "Support/HelperFakes.h"
#include "Support/PeerClosed.h"
#include "Support/TempDirectory.h"
#include "Support/ThreadAsUser.h"

namespace {

using namespace halvex;
using halvex::test::closedByPeer;
using Steady = std::chrono::steady_clock;

constexpr int floodThreads = 8;
/// What each flooding thread tries to hold: together far more than one user's share.
constexpr std::size_t heldPerThread = 256;
/// How long the flood runs before the switch, so that its user holds all it can.
constexpr auto floodLead = std::chrono::seconds(2);
/// Answers timed after the first one.
constexpr int laterAnswers = 20;

/// A connection of the calling thread's user, at the console socket where it may, else at
/// the other one; invalid when neither takes it now.
UnixSocket connectAnywhere() {
    for (const std::string& path : {HelperServer::consoleSocketPath(), HelperServer::socketPath()}) {
        UnixSocket socket = UnixSocket::create();
        socket.setTimeouts(0.2);
        if (const auto address = UnixSocket::address(path); address && socket.connect(*address) == 0)
            return socket;
    }
    return {};
}

/// Threads of `uid` that hold as many half lines at the daemon as they can until stopped.
class Flood {
public:
    explicit Flood(uid_t uid) {
        for (int index = 0; index < floodThreads; ++index) {
            threads_.emplace_back(
                [this, uid, index] { test::onThreadAsUser(uid, [this, index] { hold(index); }); });
        }
    }
    ~Flood() {
        stop_ = true;
        for (auto& thread : threads_) thread.join();
    }
    /// Connections the daemon has not closed, as last counted.
    std::size_t held() const { return held_; }

private:
    void hold(int index) {
        std::vector<UnixSocket> held;
        while (!stop_) {
            std::erase_if(held, closedByPeer);
            counted_[index] = held.size();
            held_ = std::accumulate(std::begin(counted_), std::end(counted_), std::size_t{0});
            if (held.size() >= heldPerThread) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            UnixSocket socket = connectAnywhere();
            if (!socket.valid()) continue;
            socket.sendAll(std::string("{"));
            held.push_back(std::move(socket));
        }
    }

    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> counted_[floodThreads] = {};
    std::atomic<std::size_t> held_{0};
    std::vector<std::thread> threads_;
};

double millisecondsSince(Steady::time_point start) {
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int switches = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    // The daemon raises its limit so at its start; here it shares the process.
    if (rlimit limit{}; ::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    test::TempRoot root;
    test::HelperFakes fakes;
    uid_t users[] = {65534, 65533};
    fakes.consoleUser->set(UserIds{users[0], users[0]});
    HelperDaemon daemon{SystemClock::shared(),
                        SystemSleeper::shared(),
                        std::make_shared<SMCAccess>(nullptr),
                        fakes.platform(),
                        {}};
    daemon.start();
    // The temporary root is root's alone; the users reach the daemon's run folder through it.
    for (const std::string& folder : {root.path(), RootPrefix::resolve("/var")})
        ::chmod(folder.c_str(), 0755);

    std::printf("switch  held by the old user  first answer (ms)  slowest of the next %d (ms)\n",
                laterAnswers);
    double worstFirst = 0;
    for (int round = 0; round < switches; ++round) {
        const uid_t old = users[round % 2];
        const uid_t next = users[(round + 1) % 2];
        fakes.consoleUser->set(UserIds{old, old});
        const auto flood = std::make_unique<Flood>(old);
        std::this_thread::sleep_for(floodLead);
        const std::size_t heldAtSwitch = flood->held();
        const Steady::time_point switched = Steady::now();
        fakes.consoleUser->set(UserIds{next, next});
        double first = 0;
        double slowest = 0;
        test::onThreadAsUser(next, [&] {
            const HelperClient client;
            while (!client.ping()) {
            }
            first = millisecondsSince(switched);
            for (int answer = 0; answer < laterAnswers; ++answer) {
                const Steady::time_point asked = Steady::now();
                if (!client.ping()) slowest = 1e9;
                slowest = std::max(slowest, millisecondsSince(asked));
            }
        });
        worstFirst = std::max(worstFirst, first);
        std::printf("%6d  %20zu  %17.1f  %26.1f\n", round + 1, heldAtSwitch, first, slowest);
    }
    const bool met = worstFirst < 1000;
    std::printf("slowest first answer after a switch: %.1f ms (goal: under 1000 ms) %s\n", worstFirst,
                met ? "met" : "MISSED");
    return met ? 0 : 1;
}
