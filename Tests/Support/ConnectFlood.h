#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "Platform/UniqueFd.h"

namespace halvex::test {

/// A flood's size: how many processes connect, and how many busy loops of the same user run
/// beside them.
struct FloodSize {
    int processes;
    int busyLoops = 0;
};

/// The floods the daemon is held against: the flooding user's loops leave the daemon less
/// of the machine.
inline constexpr FloodSize testedFloods[] = {{32, 4}, {64, 4}};

/// A test's name for `size`.
inline std::string floodName(const FloodSize& size) {
    return std::to_string(size.processes) + "Processes";
}

/// Another local user flooding a socket: the processes of `size`, of user `uid`, connect, over
/// and over, at the priority the test runs at, from `start` until this goes. A third of them
/// hang up at once; a third keep connections open until the server turns them away; a third
/// keep them open sending half a request line. Beside them, its busy loops keep a core busy
/// each. The processes are made (forked, and become the user) when this is, and wait for
/// `start`: on a busy machine making dozens of them takes a while, which is the set-up's, not
/// the flood's.
class ConnectFlood {
public:
    /// How long each step of the set-up may take: only a fault reaches it.
    static constexpr double setUpSeconds = 120;

    ConnectFlood(const std::string& socketPath, uid_t uid, FloodSize size);
    ~ConnectFlood();
    ConnectFlood(const ConnectFlood&) = delete;
    ConnectFlood& operator=(const ConnectFlood&) = delete;

    /// Waits until every process is ready, lets them go, and waits until every connecting
    /// one has reached the socket (connected, or found its backlog full). A failure is the
    /// set-up's, and says which step failed.
    ::testing::AssertionResult start();
    /// Ends the flood; whether every process became the user and every connecting one
    /// reached the socket.
    bool stop();

private:
    /// Reads bytes from `fd` until `wanted` have come; how many came within `seconds`.
    static std::size_t awaitBytes(int fd, std::size_t wanted, double seconds);

    /// Closed to end the flood: every process watches the other end.
    UniqueFd stopWrite_;
    UniqueFd stopRead_;
    /// Each process writes a byte here once it has become the user.
    UniqueFd readyRead_;
    UniqueFd readyWrite_;
    /// Closed to let the processes go.
    UniqueFd goWrite_;
    UniqueFd goRead_;
    /// Each process writes a byte here once it has reached the socket.
    UniqueFd connectedRead_;
    UniqueFd connectedWrite_;
    std::vector<std::thread> waiters_;
    std::vector<int> statuses_;
    /// How many of the processes connect (the busy loops come after them).
    std::size_t connecting_ = 0;
};

}  // namespace halvex::test
