// A `ping` round trip through the daemon (connect, request, decode, control queue, reply),
// alone and beside 200 slow connections, against a bare Unix-socket echo round trip of the
// same line on the same machine, in the same run; prints how many times slower the
// daemon's exchange is.
#include <benchmark/benchmark.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "HalvexCore/HelperProtocol/HelperClient.h"
#include "HalvexHelper/HelperDaemon.h"
#include "Platform/Socket/UnixSocket.h"
#include "Support/HelperFakes.h"
#include "Support/TempDirectory.h"

namespace {

using namespace halvex;

const std::string pingLine = HelperRequest(HelperCommand::ping).encode() + "\n";

/// Answers each connection's line with the same line, one connection at a time.
class EchoServer {
public:
    explicit EchoServer(std::string path)
        : path_(std::move(path)),
          listener_(UnixSocket::listenAt(path_, 0600, 8)),
          thread_([this] { serve(); }) {}
    ~EchoServer() {
        stopping_ = true;
        ::shutdown(listener_.fd(), SHUT_RDWR);
        thread_.join();
    }
    const std::string& path() const { return path_; }

private:
    void serve() {
        while (!stopping_) {
            UnixSocket client = listener_.accept();
            if (!client.valid()) continue;
            const ReceivedLine received = client.receiveLine(256 * 1024);
            if (const auto line = received.line()) client.sendAll(std::string(*line) + "\n");
        }
    }

    std::string path_;
    UnixSocket listener_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

struct World {
    test::TempRoot root;
    test::HelperFakes fakes;
    HelperDaemon daemon{SystemClock::shared(),
                        SystemSleeper::shared(),
                        std::make_shared<SMCAccess>(nullptr),
                        fakes.platform(),
                        {}};
    EchoServer echo{root.path() + "/echo.sock"};

    World() { daemon.start(); }
};

World* gWorld = nullptr;

void DaemonPing(benchmark::State& state) {
    const HelperClient client;
    for (auto _ : state) {
        if (!client.ping()) state.SkipWithError("the daemon did not answer");
    }
}
BENCHMARK(DaemonPing)->UseRealTime();

/// The same beside 200 admitted connections that send their line slowly or not at all:
/// the daemon reads every connection in one event loop, so they hold up nobody.
void DaemonPingBesideSlowPeers(benchmark::State& state) {
    std::vector<UnixSocket> slow;
    for (int index = 0; index < 200; ++index) {
        slow.push_back(UnixSocket::connectTo(HelperServer::socketPath()));
        if (index % 2 == 0) slow.back().sendAll(std::string("{"));
    }
    const HelperClient client;
    for (auto _ : state) {
        if (!client.ping()) state.SkipWithError("the daemon did not answer");
    }
}
BENCHMARK(DaemonPingBesideSlowPeers)->UseRealTime();

void BareSocketEcho(benchmark::State& state) {
    for (auto _ : state) {
        UnixSocket socket = UnixSocket::connectTo(gWorld->echo.path());
        socket.sendAll(pingLine);
        const ReceivedLine received = socket.receiveLine(1024 * 1024);
        if (!received.line()) state.SkipWithError("the echo server did not answer");
    }
}
BENCHMARK(BareSocketEcho)->UseRealTime();

/// Keeps each benchmark's time per round trip for the closing ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    World world;
    gWorld = &world;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto daemon = reporter.times.find("DaemonPing");
    const auto echo = reporter.times.find("BareSocketEcho");
    if (daemon != reporter.times.end() && echo != reporter.times.end() && echo->second > 0) {
        std::printf("ping through the daemon / bare socket echo: %.2fx (%.1f us vs %.1f us per round trip)\n",
                    daemon->second / echo->second, daemon->second / 1000, echo->second / 1000);
    }
    benchmark::Shutdown();
    gWorld = nullptr;
    return 0;
}
